#include "client/core/TeacherMessage.h"

#include "common/Cp1252.h"

namespace varnel::client {

namespace {
QString fromWire(const std::string& bytes)
{
    QString text = QString::fromStdString(cp1252ToUtf8(bytes));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
} // namespace

TeacherMessage TeacherMessage::fromFields(const std::vector<std::string>& fields)
{
    TeacherMessage message;
    if (fields.size() > 1)
        message.sender = fromWire(fields[1]);
    if (fields.size() > 2)
        message.text = fromWire(fields[2]);
    return message;
}

} // namespace varnel::client
