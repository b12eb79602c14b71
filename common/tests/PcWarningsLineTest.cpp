#include "common/PcWarningsLine.h"

#include "common/CommandLine.h"

#include <gtest/gtest.h>

using namespace varnel;
using Fields = std::vector<std::string>;

namespace {

const std::string Ident = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

PcWarningsReport overTheWire(const std::string& line)
{
    EXPECT_TRUE(line.ends_with("\r\n"));
    return PcWarningsLine::read(CommandLine::split(std::string_view(line).substr(0, line.size() - 2)));
}

} // namespace

TEST(PcWarningsLine, EveryWarningTravelsAsItsWordOnceAndInOrder)
{
    EXPECT_EQ(PcWarningsLine::write(Ident, {PcWarning::LessonRefused, PcWarning::LockIncomplete, PcWarning::LessonRefused}),
        "PcWarnings," + Ident + ",LockIncomplete,LessonRefused\r\n");
    const std::vector<PcWarning> all(std::begin(AllPcWarnings), std::end(AllPcWarnings));
    EXPECT_EQ(overTheWire(PcWarningsLine::write(Ident, all)), (PcWarningsReport{Ident, all}));
    for (PcWarning warning : AllPcWarnings)
        EXPECT_EQ(PcWarningsLine::warningOf(PcWarningsLine::codeOf(warning)), warning);
    // No line clears.
    EXPECT_EQ(PcWarningsLine::write(Ident, {}), "PcWarnings," + Ident + "\r\n");
    EXPECT_EQ(overTheWire(PcWarningsLine::write(Ident, {})), (PcWarningsReport{Ident, {}}));
}

TEST(PcWarningsLine, TheReaderSkipsUnknownWordsAndRefusesWhatNoAgentWrites)
{
    const struct {
        Fields fields;
        std::vector<PcWarning> read;
    } taken[] = {
        {{"PcWarnings", Ident, "FirewallUnreachable"}, {PcWarning::FirewallUnreachable}},
        {{"PcWarnings", Ident, "DiskOnFire", "LessonRefused"}, {PcWarning::LessonRefused}},
        {{"PcWarnings", Ident, "lessonrefused"}, {}}, // codes are case-sensitive
        {{"PcWarnings", Ident, "LessonRefused", "LessonRefused"}, {PcWarning::LessonRefused}},
    };
    for (const auto& line : taken)
        EXPECT_EQ(PcWarningsLine::read(line.fields), (PcWarningsReport{Ident, line.read})) << line.fields.back();

    Fields tooMany{"PcWarnings", Ident};
    tooMany.resize(PcWarningsLine::MaxCodes + 3, "LockIncomplete");
    const Fields refused[] = {
        {"MissingApps", Ident},
        {"PcWarnings"},
        {"PcWarnings", ""},
        {"PcWarnings", Ident, ""},
        {"PcWarnings", Ident, "Lock Incomplete"},
        {"PcWarnings", Ident, "<b>x</b>"},
        {"PcWarnings", Ident, "Gr\xC3\xBC\xC3\x9F"},
        {"PcWarnings", Ident, std::string(PcWarningsLine::MaxCodeLength + 1, 'A')},
        tooMany,
    };
    for (const Fields& fields : refused)
        EXPECT_THROW(PcWarningsLine::read(fields), FormatError) << (fields.size() > 2 ? fields.back() : fields[0]);
}
