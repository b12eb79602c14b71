#include "common/MissingProgramsLine.h"

#include "common/CommandLine.h"
#include "common/HexText.h"

namespace varnel {

std::string MissingProgramsLine::toHex(std::string_view bytes)
{
    return hexText(bytes, HexCase::Upper);
}

std::string MissingProgramsLine::fromHex(std::string_view hex)
{
    // The writer's digits are upper case; anything else did not come from an agent.
    if (hex.find_first_not_of("0123456789ABCDEF") != std::string_view::npos)
        throw FormatError("MissingApps: a name that is not hex");
    std::optional<std::string> bytes = hexBytes(hex);
    if (!bytes)
        throw FormatError("MissingApps: a name of odd hex length");
    return std::move(*bytes);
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
