#include "common/CommandLine.h"

namespace varnel {

namespace {

bool isBlank(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 1 && byte <= 32;
}

class FieldScanner {
public:
    explicit FieldScanner(std::string_view line) : line_(line.substr(0, line.find('\0'))) {}

    std::vector<std::string> fields()
    {
        std::vector<std::string> result;
        skipBlanks();
        while (position_ < line_.size()) {
            result.push_back(line_[position_] == '"' ? quotedField() : bareField());
            skipBlanks();
            if (position_ < line_.size() && line_[position_] == ',') {
                ++position_;
                skipBlanks();
            }
        }
        return result;
    }

private:
    std::string quotedField()
    {
        ++position_; // opening quote
        std::string field;
        while (position_ < line_.size()) {
            const char c = line_[position_++];
            if (c != '"') {
                field += c;
                continue;
            }
            if (position_ < line_.size() && line_[position_] == '"') {
                field += '"';
                ++position_;
                continue;
            }
            return field; // closing quote
        }
        // No closing quote: the field ran to the end of the line and loses its last character.
        if (!field.empty())
            field.pop_back();
        return field;
    }

    std::string bareField()
    {
        const std::size_t start = position_;
        while (position_ < line_.size() && line_[position_] != ',' && !isBlank(line_[position_]))
            ++position_;
        return std::string(line_.substr(start, position_ - start));
    }

    void skipBlanks()
    {
        while (position_ < line_.size() && isBlank(line_[position_]))
            ++position_;
    }

    std::string_view line_;
    std::size_t position_ = 0;
};

} // namespace

std::vector<std::string> CommandLine::split(std::string_view line)
{
    return FieldScanner(line).fields();
}

std::string CommandLine::quote(std::string_view text)
{
    std::string result = "\"";
    for (const char c : text) {
        if (c == '"')
            result += '"';
        result += c;
    }
    result += '"';
    return result;
}

std::string CommandLine::commaText(const std::vector<std::string>& fields)
{
    std::string result;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            result += ',';
        const std::string& field = fields[i];
        bool needsQuotes = false;
        for (const char c : field)
            needsQuotes = needsQuotes || isBlank(c) || c == '"' || c == ',';
        result += needsQuotes ? quote(field) : field;
    }
    return result;
}

CommandLineWriter& CommandLineWriter::bare(std::string_view field)
{
    text_ += ',';
    text_ += field;
    return *this;
}

CommandLineWriter& CommandLineWriter::bare(long long number)
{
    return bare(std::to_string(number));
}

CommandLineWriter& CommandLineWriter::quoted(std::string_view text)
{
    text_ += ',';
    text_ += CommandLine::quote(text);
    return *this;
}

CommandLineWriter& CommandLineWriter::bareWithStrayQuote(std::string_view ident)
{
    text_ += ',';
    text_ += ident;
    text_ += '"';
    return *this;
}

} // namespace varnel
