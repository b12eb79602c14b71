#pragma once
// The `PcWarnings` line: the agent tells the master what its PC could not do, so the console never
// shows a failed lock, firewall command or lesson as done:
//   PcWarnings,<ClientGUID>,<code>,<code>,...
// Each code is a plain ASCII word of a closed set (codeOf). A reader skips the words it does not
// know, so an older master takes a newer agent's line; a line without codes clears an earlier one.
// The agent sends the whole set whenever it changes and again after each sign-in, since the
// master forgets a PC's warnings when the PC signs out.
#include "common/FormatError.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

enum class PcWarning {
    LockIncomplete,      // a lock could not take full effect (grab or lock screen held by another client)
    FirewallUnreachable, // the last firewall command could not be handed to the firewall service
    LessonRefused,       // the last lesson found no room in the lesson folders
    NoDisplay,           // the agent cannot open its X display: nothing can be shown or locked there
    SessionEnded,        // the last session was ended because its agent kept being killed while locked
};

inline constexpr PcWarning AllPcWarnings[] = {
    PcWarning::LockIncomplete,
    PcWarning::FirewallUnreachable,
    PcWarning::LessonRefused,
    PcWarning::NoDisplay,
    PcWarning::SessionEnded,
};

struct PcWarningsReport {
    std::string clientIdent;
    std::vector<PcWarning> warnings; // known codes only, each once, in the order of AllPcWarnings

    bool operator==(const PcWarningsReport&) const = default;
};

class PcWarningsLine {
public:
    static constexpr std::string_view Keyword = "PcWarnings";
    // A reader refuses more fields than this and words longer than MaxCodeLength: no agent
    // writes them.
    static constexpr std::size_t MaxCodes = 32;
    static constexpr std::size_t MaxCodeLength = 40;

    static std::string_view codeOf(PcWarning warning);
    static std::optional<PcWarning> warningOf(std::string_view code);

    // The line with its CR LF; the warnings in the order of AllPcWarnings, each once.
    static std::string write(std::string_view clientIdent, const std::vector<PcWarning>& warnings);
    // The report of a line's fields (field 0 the keyword); throws FormatError for a line that is
    // not one: another keyword, no ident, a field that is not a plain word of letters and digits,
    // too many fields. Words that name no known warning are skipped.
    static PcWarningsReport read(const std::vector<std::string>& fields);
};

} // namespace varnel
