#include "platform/ProgramOptions.h"

#include <gtest/gtest.h>

using namespace varnel;

TEST(ProgramOptions, SwitchesAndValuesByName)
{
    const ProgramOptions options({"--home", "/opt/a", "--help", "--create-admin", "admin", "--create-admin", "second"});
    EXPECT_TRUE(options.has("--help"));
    EXPECT_TRUE(options.has("--home"));
    EXPECT_FALSE(options.has("--hel"));
    EXPECT_FALSE(options.has("/opt"));
    EXPECT_EQ(options.value("--home"), "/opt/a");
    EXPECT_EQ(options.value("--create-admin"), "admin"); // the first one counts
    EXPECT_EQ(options.value("--missing"), std::nullopt);
}

TEST(ProgramOptions, AnOptionWithoutItsValue)
{
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{"--create-admin"}, std::nullopt},                  // last: no value, but present
        {{"--create-admin", ""}, ""},                         // an empty value is still a value
        {{"--create-admin", "--help"}, "--help"},             // the next argument, whatever it is
        {{"x", "--create-admin", "bob", "--create-admin"}, "bob"},
        {{"--create-admin=bob"}, std::nullopt},               // only the separate form
    };
    for (const Case& c : cases) {
        const ProgramOptions options(c.arguments);
        EXPECT_EQ(options.value("--create-admin"), c.expected) << ::testing::PrintToString(c.arguments);
    }
}

TEST(ProgramOptions, ReadsTheArgumentsAfterTheProgramName)
{
    char program[] = "VarnelMaster", home[] = "--home", folder[] = "/opt/a";
    char* argv[] = {program, home, folder, nullptr};
    const ProgramOptions options(3, argv);
    EXPECT_FALSE(options.has("VarnelMaster"));
    EXPECT_EQ(options.value("--home"), "/opt/a");
    char* onlyName[] = {program, nullptr};
    EXPECT_FALSE(ProgramOptions(1, onlyName).has("VarnelMaster"));
    EXPECT_FALSE(ProgramOptions(0, onlyName).has("VarnelMaster"));
}
