#include "common/MissingProgramsLine.h"

#include "common/CommandLine.h"

namespace varnel {

namespace {

constexpr std::string_view HexDigits = "0123456789ABCDEF";

int hexValue(char c)
{
    const std::size_t at = HexDigits.find(c);
    return at == std::string_view::npos ? -1 : int(at);
}

} // namespace

std::string MissingProgramsLine::toHex(std::string_view bytes)
{
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        hex += HexDigits[value >> 4];
        hex += HexDigits[value & 0x0F];
    }
    return hex;
}

std::string MissingProgramsLine::fromHex(std::string_view hex)
{
    if (hex.size() % 2 != 0)
        throw FormatError("MissingApps: a name of odd hex length");
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexValue(hex[i]);
        const int low = hexValue(hex[i + 1]);
        if (high < 0 || low < 0)
            throw FormatError("MissingApps: a name that is not hex");
        bytes += static_cast<char>((high << 4) | low);
    }
    return bytes;
}

std::string MissingProgramsLine::write(std::string_view clientIdent, const std::vector<std::string>& programs)
{
    CommandLineWriter writer(Keyword);
    writer.bare(clientIdent);
    std::size_t written = 0;
    for (const std::string& program : programs) {
        const std::string hex = toHex(program);
        // CR LF and the comma count too; the names past either bound are left out.
        if (written == MaxPrograms || writer.text().size() + 1 + hex.size() + 2 > MaxLineBytes)
            break;
        writer.bare(hex);
        ++written;
    }
    return writer.line();
}

MissingProgramsReport MissingProgramsLine::read(const std::vector<std::string>& fields)
{
    if (fields.empty() || fields[0] != Keyword)
        throw FormatError("not a MissingApps line");
    if (fields.size() < 2 || fields[1].empty())
        throw FormatError("MissingApps: no client ident");
    if (fields.size() - 2 > MaxPrograms)
        throw FormatError("MissingApps: more than " + std::to_string(MaxPrograms) + " names");
    MissingProgramsReport report{fields[1], {}};
    for (std::size_t i = 2; i < fields.size(); ++i)
        report.programs.push_back(fromHex(fields[i]));
    return report;
}

} // namespace varnel
