#include "common/FtpListing.h"

#include "common/FormatError.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

// 2026-12-17 03:20:00 UTC
constexpr std::time_t Now = 1797477600;

FtpListingEntry entry(FtpListingEntry::Kind kind, std::string name, std::uint64_t size, int year, int month,
                      int day, int hour, int minute)
{
    return FtpListingEntry{kind, std::move(name), size, year, month, day, hour, minute};
}

void expectSame(const FtpListingEntry& a, const FtpListingEntry& b)
{
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.year, b.year);
    EXPECT_EQ(a.month, b.month);
    EXPECT_EQ(a.day, b.day);
    EXPECT_EQ(a.hour, b.hour);
    EXPECT_EQ(a.minute, b.minute);
}

TEST(FtpListing, FormatsLikeUnixLs)
{
    using K = FtpListingEntry::Kind;
    EXPECT_EQ(formatFtpListingLine(entry(K::File, "VarnelClient", 1234, 2026, 12, 1, 9, 5), Now),
              "----------   1 anonymous all              1234 Dec  1 09:05 VarnelClient");
    EXPECT_EQ(formatFtpListingLine(entry(K::Directory, "tools", 0, 2024, 3, 14, 0, 0), Now),
              "d---------   1 anonymous all                 0 Mar 14  2024 tools");
}

TEST(FtpListing, ReadsWhatItWrites)
{
    using K = FtpListingEntry::Kind;
    const FtpListingEntry cases[] = {
        entry(K::File, "VarnelClient", 1048576, 2026, 12, 17, 3, 19),
        entry(K::File, "name with  blanks.txt", 0, 2026, 7, 1, 23, 59),
        entry(K::Directory, "..", 4096, 2020, 1, 31, 0, 0),
        entry(K::File, "huge", 18446744073709551615ull, 2031, 2, 3, 0, 0),
        entry(K::File, "ümlaut.ini", 7, 2026, 11, 2, 12, 0),
    };
    for (const auto& original : cases) {
        SCOPED_TRACE(original.name);
        const auto read = parseFtpListingLine(formatFtpListingLine(original, Now), Now);
        ASSERT_TRUE(read);
        expectSame(*read, original);
    }
}

TEST(FtpListing, ReadsOtherServersLines)
{
    const auto link = parseFtpListingLine("lrwxrwxrwx 1 root root 7 Jan  5 10:00 client -> /etc/x", Now);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->kind, FtpListingEntry::Kind::Link);
    EXPECT_EQ(link->name, "client");

    // A time of day later than now belongs to last year.
    const auto lastYear = parseFtpListingLine("-rw-r--r-- 1 u g 1 Dec 24 18:00 gift", Now);
    ASSERT_TRUE(lastYear);
    EXPECT_EQ(lastYear->year, 2025);

    EXPECT_FALSE(parseFtpListingLine("total 12", Now));
    EXPECT_FALSE(parseFtpListingLine("", Now));
}

TEST(FtpListing, RefusesBrokenLines)
{
    const char* broken[] = {
        "-rw-r--r-- 1 u g",                           // ends early
        "-rw-r--r-- 1 u g 12 Dec 17 03:20",           // no name
        "-rw-r--r-- 1 u g 12 Dec 17 03:20 ",          // empty name
        "lrwxrwxrwx 1 u g 12 Dec 17 03:20  -> target", // link without a name
        "-rw 1 u g 12 Dec 17 03:20 x",                // permissions
        "-rw-r--r-- 1 u g -12 Dec 17 03:20 x",        // size
        "-rw-r--r-- 1 u g 99999999999999999999 Dec 17 03:20 x", // size beyond 64 bits
        "-rw-r--r-- 1 u g 12 Foo 17 03:20 x",         // month
        "-rw-r--r-- 1 u g 12 Dec 32 03:20 x",         // day
        "-rw-r--r-- 1 u g 12 Dec 17 25:20 x",         // hour
        "-rw-r--r-- 1 u g 12 Dec 17 999 x",           // year
    };
    for (const char* line : broken) {
        SCOPED_TRACE(line);
        EXPECT_THROW(parseFtpListingLine(line, Now), FormatError);
    }
    EXPECT_THROW(parseFtpListingLine(std::string(5000, 'x'), Now), FormatError);
    EXPECT_THROW(parseFtpListingLine("-rw-r--r-- 1 u g 1 Dec 17 03:20 " + std::string(300, 'n'), Now), FormatError);
}

TEST(FtpListing, ReadsAWholeListingWithinItsCap)
{
    const auto entries = parseFtpListing("total 2\r\n"
                                         "d---------   1 anonymous all  0 Dec 17 03:20 .\r\n"
                                         "----------   1 anonymous all  5 Dec 17 03:20 a\n"
                                         "----------   1 anonymous all  6 Dec 17 03:20 b",
                                         Now);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].name, "b");
    EXPECT_EQ(entries[2].size, 6u);

    std::string flood;
    const std::string line = "---------- 1 a b 1 Dec 17 03:20 f\n";
    for (std::size_t i = 0; i <= MaxListingEntries; ++i)
        flood += line;
    EXPECT_THROW(parseFtpListing(flood, Now), FormatError);
}

// A name with a line break splits its line in two: with a reader for bad lines, that part is
// passed over and the entries after it are still read; the cap counts what was passed over.
TEST(FtpListing, ALineThatCannotBeReadIsPassedOverWhenAsked)
{
    const std::string listing = "----------   1 anonymous all  5 Dec 17 03:20 A\r\n"
                                "b.txt\r\n"
                                "----------   1 anonymous all  6 Dec 17 03:20 VarnelClient\r\n";
    EXPECT_THROW(parseFtpListing(listing, Now), FormatError);
    std::vector<std::string> passedOver;
    const auto entries = parseFtpListing(listing, Now, [&](std::string_view line, const std::string&) {
        passedOver.emplace_back(line);
    });
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].name, "VarnelClient");
    EXPECT_EQ(passedOver, std::vector<std::string>{"b.txt"});

    std::string flood;
    for (std::size_t i = 0; i <= MaxListingEntries; ++i)
        flood += "x\n";
    EXPECT_THROW(parseFtpListing(flood, Now, [](std::string_view, const std::string&) {}), FormatError);
}

TEST(FtpListing, PlainNamesStayInTheirFolder)
{
    for (const char* name : {"VarnelClient", "a.b", "..hidden", "x..", "name with blank"})
        EXPECT_TRUE(isPlainFileName(name)) << name;
    for (const std::string& name : std::initializer_list<std::string>{"", ".", "..", "../x", "a/b", "/etc", "a\\b", std::string("a\0b", 3)})
        EXPECT_FALSE(isPlainFileName(name)) << name;
}

} // namespace
} // namespace varnel
