#pragma once
// Command lines: comma-separated fields, field 0 the keyword, ended by CR LF.
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

class CommandLine {
public:
    // Splits a line (without its CR LF) into fields by the comma-text reading rules:
    //  1. leading blanks (bytes 1..32) are skipped;
    //  2. a field that starts with a double quote runs to the next single double quote, two
    //     double quotes inside it standing for one; without a closing quote it runs to the end
    //     of the line and its last character is dropped;
    //  3. any other field runs up to the first comma or blank;
    //  4. after a field blanks are skipped, then one comma and the blanks after it; text right
    //     after a closing quote starts the next field;
    //  5. two commas in a row give an empty field; a comma at the end gives no field after it.
    // A NUL byte ends the line, as it did for the readers this format was made with.
    static std::vector<std::string> split(std::string_view line);

    // `text` in double quotes with inner double quotes doubled, so the reader gets it back whole.
    static std::string quote(std::string_view text);

    // Joins fields as comma text: a field holding a byte 1..32, a double quote or a comma is
    // quoted (inner quotes doubled), every other field stands bare. Used for remote-input lines.
    static std::string commaText(const std::vector<std::string>& fields);
};

// Builds a line the way the system's writers do: the keyword, then fields joined by commas;
// free texts quoted, idents and numbers bare. `line()` ends it with CR LF.
class CommandLineWriter {
public:
    explicit CommandLineWriter(std::string_view keyword) : text_(keyword) {}

    CommandLineWriter& bare(std::string_view field);
    CommandLineWriter& bare(long long number);
    CommandLineWriter& quoted(std::string_view text);
    // The `LESSON` and `WORKRESULT` lines write the distribution ident bare followed by a stray
    // double quote (`<ident>",`). Readers strip that quote; peers rely on these exact bytes.
    CommandLineWriter& bareWithStrayQuote(std::string_view ident);

    // The line with its CR LF.
    std::string line() const { return text_ + "\r\n"; }
    // The line without CR LF.
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

} // namespace varnel
