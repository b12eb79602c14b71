#include "common/PcWarningsLine.h"

#include "common/CommandLine.h"

#include <algorithm>

namespace varnel {

namespace {

bool isPlainWord(std::string_view word)
{
    return !word.empty() && word.size() <= PcWarningsLine::MaxCodeLength
        && std::all_of(word.begin(), word.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
}

// Each warning once, in the order of AllPcWarnings.
std::vector<PcWarning> ordered(const std::vector<PcWarning>& warnings)
{
    std::vector<PcWarning> result;
    for (PcWarning warning : AllPcWarnings)
        if (std::find(warnings.begin(), warnings.end(), warning) != warnings.end())
            result.push_back(warning);
    return result;
}

} // namespace

std::string_view PcWarningsLine::codeOf(PcWarning warning)
{
    switch (warning) {
    case PcWarning::LockIncomplete:
        return "LockIncomplete";
    case PcWarning::FirewallUnreachable:
        return "FirewallUnreachable";
    case PcWarning::LessonRefused:
        return "LessonRefused";
    case PcWarning::NoDisplay:
        return "NoDisplay";
    case PcWarning::SessionEnded:
        return "SessionEnded";
    }
    return {};
}

std::optional<PcWarning> PcWarningsLine::warningOf(std::string_view code)
{
    for (PcWarning warning : AllPcWarnings)
        if (codeOf(warning) == code)
            return warning;
    return std::nullopt;
}

std::string PcWarningsLine::write(std::string_view clientIdent, const std::vector<PcWarning>& warnings)
{
    CommandLineWriter writer(Keyword);
    writer.bare(clientIdent);
    for (PcWarning warning : ordered(warnings))
        writer.bare(codeOf(warning));
    return writer.line();
}

PcWarningsReport PcWarningsLine::read(const std::vector<std::string>& fields)
{
    if (fields.empty() || fields[0] != Keyword)
        throw FormatError("not a PcWarnings line");
    if (fields.size() < 2 || fields[1].empty())
        throw FormatError("PcWarnings: no client ident");
    if (fields.size() - 2 > MaxCodes)
        throw FormatError("PcWarnings: more than " + std::to_string(MaxCodes) + " codes");
    std::vector<PcWarning> warnings;
    for (std::size_t i = 2; i < fields.size(); ++i) {
        if (!isPlainWord(fields[i]))
            throw FormatError("PcWarnings: a code that is not a plain word");
        if (const std::optional<PcWarning> warning = warningOf(fields[i]))
            warnings.push_back(*warning);
    }
    return {fields[1], ordered(warnings)};
}

} // namespace varnel
