#pragma once
// The Unix-style directory listing of the update server: one line per entry, written by the
// master's FTP server and read by the launcher (and by any FTP client).
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

struct FtpListingEntry {
    enum class Kind { File, Directory, Link, Other };

    Kind kind = Kind::File;
    std::string name;
    std::uint64_t size = 0;
    // Broken-down modification time in UTC as the line gives it; a line that shows the
    // time of day instead of the year has its year completed by the reader.
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;
    int hour = 0;
    int minute = 0;
};

// Caps on what a listing may hold; a reader refuses anything larger.
inline constexpr std::size_t MaxListingLineBytes = 4096;
inline constexpr std::size_t MaxListingNameBytes = 255;
inline constexpr std::size_t MaxListingEntries = 10000;

// One listing line without its line end: "----------   1 anonymous all     1234 Dec 17 03:20 name".
// Times within half a year of `now` show the time of day, older or newer ones the year.
std::string formatFtpListingLine(const FtpListingEntry& entry, std::time_t now);

// Reads one line (CR LF already removed). Returns nothing for lines that are not entries
// ("total 12" and blank lines); throws FormatError for a line that breaks the format.
std::optional<FtpListingEntry> parseFtpListingLine(std::string_view line, std::time_t now);

// Reads a whole listing (lines ended by LF or CR LF) within the caps above. With `badLine`, a
// line that breaks the format is handed to it with the reason and passed over, so one odd name
// never hides the entries after it; without, such a line ends the reading with FormatError. Too
// many entries always end it.
using FtpListingBadLine = std::function<void(std::string_view line, const std::string& reason)>;
std::vector<FtpListingEntry> parseFtpListing(std::string_view listing, std::time_t now,
                                             const FtpListingBadLine& badLine = {});

// True for a name that stays inside a folder: not empty, not "." or "..", no "/", "\" or NUL.
bool isPlainFileName(std::string_view name);

} // namespace varnel
