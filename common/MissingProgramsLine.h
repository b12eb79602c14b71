#pragma once
// The `MissingApps` line: after each build of its replacement start menu the agent tells the
// master which programs of the menu its PC could not offer, so the console can show them:
//   MissingApps,<ClientGUID>,<name>,<name>,...
// Each name is the program's menu caption as upper-case hexadecimal of its UTF-8 bytes. Captions
// are free text: commas, double quotes, blanks and characters that cp1252 cannot hold would be
// read back as other fields or other bytes by the comma-text rules, while hex digits travel
// unchanged and can never form a keyword or a field break. A line without names clears an
// earlier report.
#include "common/FormatError.h"

#include <string>
#include <string_view>
#include <vector>

namespace varnel {

struct MissingProgramsReport {
    std::string clientIdent;
    std::vector<std::string> programs; // UTF-8 captions

    bool operator==(const MissingProgramsReport&) const = default;
};

class MissingProgramsLine {
public:
    static constexpr std::string_view Keyword = "MissingApps";
    // A report names at most this many programs and its line stays under MaxLineBytes (well
    // below the master's 16384-byte line limit): a writer drops the names past either bound, a
    // reader refuses a line past them. No real start menu comes near.
    static constexpr std::size_t MaxPrograms = 100;
    static constexpr std::size_t MaxLineBytes = 8192;

    // The line with its CR LF.
    static std::string write(std::string_view clientIdent, const std::vector<std::string>& programs);
    // The report of a line's fields (field 0 the keyword); throws FormatError for a line that is
    // not one: another keyword, no ident, a field that is not hex, too many names.
    static MissingProgramsReport read(const std::vector<std::string>& fields);

    static std::string toHex(std::string_view bytes);
    // Throws FormatError for an odd length or a character other than 0-9 and A-F.
    static std::string fromHex(std::string_view hex);
};

} // namespace varnel
