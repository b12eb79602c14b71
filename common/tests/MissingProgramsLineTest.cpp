#include "common/MissingProgramsLine.h"

#include "common/CommandLine.h"

#include <gtest/gtest.h>

using namespace varnel;
using Fields = std::vector<std::string>;

namespace {

const std::string Ident = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

// What the master reads of a line the agent wrote: its fields by the comma-text rules.
MissingProgramsReport overTheWire(const std::string& line)
{
    EXPECT_TRUE(line.ends_with("\r\n"));
    return MissingProgramsLine::read(CommandLine::split(std::string_view(line).substr(0, line.size() - 2)));
}

} // namespace

TEST(MissingProgramsLine, NamesComeBackWholeWhateverTheyHold)
{
    const std::vector<std::string> names{
        "LOGIN", "LESSON Planer", "Calc, Writer", "Sag \"Hallo\"", "Grüße äöüß", "", "日本語", "a\tb  c",
    };
    const std::string line = MissingProgramsLine::write(Ident, names);
    // Only the keyword, the ident and hex digits stand in the line.
    EXPECT_EQ(line.find("LOGIN"), std::string::npos);
    EXPECT_EQ(line.find('"'), std::string::npos);
    EXPECT_EQ(overTheWire(line), (MissingProgramsReport{Ident, names}));
    EXPECT_EQ(MissingProgramsLine::toHex("Ä,"), "C3842C");
}

TEST(MissingProgramsLine, AnEmptyReportClearsAndStaysAReport)
{
    const std::string line = MissingProgramsLine::write(Ident, {});
    EXPECT_EQ(line, "MissingApps," + Ident + "\r\n");
    EXPECT_EQ(overTheWire(line), (MissingProgramsReport{Ident, {}}));
}

TEST(MissingProgramsLine, TheWriterKeepsWithinItsBounds)
{
    const std::vector<std::string> many(MissingProgramsLine::MaxPrograms + 20, "Programm");
    EXPECT_EQ(overTheWire(MissingProgramsLine::write(Ident, many)).programs.size(), MissingProgramsLine::MaxPrograms);

    const std::vector<std::string> long_(10, std::string(1000, 'x'));
    const std::string line = MissingProgramsLine::write(Ident, long_);
    EXPECT_LE(line.size(), MissingProgramsLine::MaxLineBytes);
    const MissingProgramsReport report = overTheWire(line);
    EXPECT_EQ(report.programs.size(), 4u); // each name takes 2001 bytes of the line
    EXPECT_EQ(report.programs[0], long_[0]);
}

TEST(MissingProgramsLine, TheReaderRefusesWhatNoAgentWrites)
{
    const Fields tooMany = [] {
        Fields fields{"MissingApps", Ident};
        fields.resize(MissingProgramsLine::MaxPrograms + 3, "41");
        return fields;
    }();
    const Fields cases[] = {
        {"LOGIN", Ident},
        {"MissingApps"},
        {"MissingApps", ""},
        {"MissingApps", Ident, "4"},
        {"MissingApps", Ident, "4G"},
        {"MissingApps", Ident, "6c"}, // the writer's digits are upper case
        {"MissingApps", Ident, "41", "Gimp"},
        tooMany,
    };
    for (const Fields& fields : cases) {
        SCOPED_TRACE(fields.size() > 2 ? fields.back() : std::to_string(fields.size()));
        EXPECT_THROW(MissingProgramsLine::read(fields), FormatError);
    }
}
