#include "common/FtpListing.h"

#include "common/FormatError.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace varnel {

namespace {

constexpr std::array<const char*, 12> MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::time_t HalfYearSeconds = 183 * 24 * 3600;

std::tm utcTime(std::time_t t)
{
    std::tm result{};
    gmtime_r(&t, &result);
    return result;
}

std::time_t entryTime(const FtpListingEntry& entry)
{
    std::tm t{};
    t.tm_year = entry.year - 1900;
    t.tm_mon = entry.month - 1;
    t.tm_mday = entry.day;
    t.tm_hour = entry.hour;
    t.tm_min = entry.minute;
    return timegm(&t);
}

char kindLetter(FtpListingEntry::Kind kind)
{
    switch (kind) {
    case FtpListingEntry::Kind::Directory: return 'd';
    case FtpListingEntry::Kind::Link: return 'l';
    case FtpListingEntry::Kind::Other: return 'p';
    case FtpListingEntry::Kind::File: break;
    }
    return '-';
}

FtpListingEntry::Kind kindOf(char letter)
{
    switch (letter) {
    case '-': return FtpListingEntry::Kind::File;
    case 'd': return FtpListingEntry::Kind::Directory;
    case 'l': return FtpListingEntry::Kind::Link;
    default: return FtpListingEntry::Kind::Other;
    }
}

// Splits off the next blank-separated field; `rest` keeps what follows it.
std::string_view nextField(std::string_view& rest)
{
    const auto start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos)
        throw FormatError("FTP listing line ends early");
    rest.remove_prefix(start);
    const auto end = std::min(rest.find(' '), rest.size());
    const std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end);
    return field;
}

template <typename Number>
Number parseNumber(std::string_view text, const char* what)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw FormatError(std::string("FTP listing line has a bad ") + what);
    return value;
}

int parseMonth(std::string_view text)
{
    for (std::size_t i = 0; i < MonthNames.size(); ++i) {
        if (text == MonthNames[i])
            return static_cast<int>(i) + 1;
    }
    throw FormatError("FTP listing line has a bad month");
}

// "HH:MM" (the year is completed from `now`) or a four-digit year.
void parseTimeOrYear(std::string_view text, FtpListingEntry& entry, std::time_t now)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        entry.year = parseNumber<int>(text, "year");
        if (text.size() != 4)
            throw FormatError("FTP listing line has a bad year");
        return;
    }
    entry.hour = parseNumber<int>(text.substr(0, colon), "hour");
    entry.minute = parseNumber<int>(text.substr(colon + 1), "minute");
    if (entry.hour > 23 || entry.minute > 59)
        throw FormatError("FTP listing line has a bad time");
    entry.year = utcTime(now).tm_year + 1900;
    if (entryTime(entry) > now + 24 * 3600)
        --entry.year;
}

} // namespace

std::string formatFtpListingLine(const FtpListingEntry& entry, std::time_t now)
{
    const std::time_t when = entryTime(entry);
    char date[32];
    if (when > now - HalfYearSeconds && when < now + HalfYearSeconds)
        std::snprintf(date, sizeof date, "%s %2d %02d:%02d", MonthNames[entry.month - 1], entry.day, entry.hour,
                      entry.minute);
    else
        std::snprintf(date, sizeof date, "%s %2d  %04d", MonthNames[entry.month - 1], entry.day, entry.year);

    char head[128];
    std::snprintf(head, sizeof head, "%c---------   1 anonymous all      %12llu %s ", kindLetter(entry.kind),
                  static_cast<unsigned long long>(entry.size), date);
    return head + entry.name;
}

std::optional<FtpListingEntry> parseFtpListingLine(std::string_view line, std::time_t now)
{
    if (line.size() > MaxListingLineBytes)
        throw FormatError("FTP listing line is too long");
    if (line.find_first_not_of(' ') == std::string_view::npos || line.starts_with("total "))
        return std::nullopt;

    std::string_view rest = line;
    FtpListingEntry entry;
    const std::string_view permissions = nextField(rest);
    if (permissions.size() != 10)
        throw FormatError("FTP listing line has bad permissions");
    entry.kind = kindOf(permissions[0]);
    parseNumber<unsigned>(nextField(rest), "link count");
    nextField(rest); // owner
    nextField(rest); // group
    entry.size = parseNumber<std::uint64_t>(nextField(rest), "size");
    entry.month = parseMonth(nextField(rest));
    entry.day = parseNumber<int>(nextField(rest), "day");
    if (entry.day < 1 || entry.day > 31)
        throw FormatError("FTP listing line has a bad day");
    parseTimeOrYear(nextField(rest), entry, now);

    if (rest.size() < 2 || rest[0] != ' ')
        throw FormatError("FTP listing line has no name");
    rest.remove_prefix(1);
    if (entry.kind == FtpListingEntry::Kind::Link) {
        const auto arrow = rest.find(" -> ");
        if (arrow != std::string_view::npos)
            rest = rest.substr(0, arrow);
    }
    if (rest.empty())
        throw FormatError("FTP listing line has no name");
    if (rest.size() > MaxListingNameBytes)
        throw FormatError("FTP listing line has a name that is too long");
    entry.name.assign(rest);
    return entry;
}

std::vector<FtpListingEntry> parseFtpListing(std::string_view listing, std::time_t now, const FtpListingBadLine& badLine)
{
    std::vector<FtpListingEntry> entries;
    std::size_t passedOver = 0;
    while (!listing.empty()) {
        const auto end = listing.find('\n');
        std::string_view line = listing.substr(0, end);
        listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        std::optional<FtpListingEntry> entry;
        try {
            entry = parseFtpListingLine(line, now);
        } catch (const FormatError& error) {
            // Lines passed over count against the cap as entries do.
            if (!badLine || entries.size() + ++passedOver > MaxListingEntries)
                throw;
            badLine(line.substr(0, std::min(line.size(), MaxListingLineBytes)), error.what());
        }
        if (entry) {
            if (entries.size() == MaxListingEntries)
                throw FormatError("FTP listing has too many entries");
            entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

bool isPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) ==
                                                                   std::string_view::npos;
}

} // namespace varnel
