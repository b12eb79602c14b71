#pragma once
// A teacher's message as the `MESSAGE` line carries it: item 1 the sender, item 2 the text, in
// cp1252. A line break travels as a lone CR inside the quoted text (an LF would end the line),
// and is shown as a line break again.
#include <QString>

#include <string>
#include <vector>

namespace varnel::client {

struct TeacherMessage {
    QString sender;
    QString text;

    // Missing items are empty texts.
    static TeacherMessage fromFields(const std::vector<std::string>& fields);
};

} // namespace varnel::client
