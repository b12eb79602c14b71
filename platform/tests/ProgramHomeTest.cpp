#include "platform/ProgramHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace varnel;

TEST(ProgramHome, OptionThenEnvironmentThenWritableExecutableFolderThenFallback)
{
    const fs::path writable = fs::temp_directory_path() / ("varnel-home-" + std::to_string(::getpid()));
    fs::create_directories(writable);
    const fs::path fallback = "/var/lib/varnel/master";
    struct Case {
        std::optional<std::string> option, environment;
        fs::path exeFolder;
        fs::path expected;
    };
    const Case cases[] = {
        {"/opt/a", "/opt/b", writable, "/opt/a"},
        {std::nullopt, "/opt/b", writable, "/opt/b"},
        {"", "/opt/b", writable, "/opt/b"},          // an empty option counts as absent
        {std::nullopt, "", writable, writable},
        {std::nullopt, std::nullopt, writable / "missing", fallback},
        {std::nullopt, std::nullopt, "", fallback},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseProgramHome({c.option, c.environment, c.exeFolder, fallback}), c.expected) << c.expected;

    // A folder the program may not write to is passed over. Root writes anywhere, so only a
    // non-root run can check a read-only folder.
    if (::geteuid() != 0) {
        ::chmod(writable.c_str(), 0555);
        EXPECT_EQ(chooseProgramHome({std::nullopt, std::nullopt, writable, fallback}), fallback);
    }
    fs::remove_all(writable);
}

TEST(ProgramHome, RelativeFoldersBecomeAbsolute)
{
    EXPECT_EQ(chooseProgramHome({"build/master-home", std::nullopt, {}, "/x"}), fs::absolute("build/master-home"));
}

TEST(ProgramHome, ReadsBothFormsOfTheOption)
{
    EXPECT_EQ(homeOption({"--home", "/h"}), "/h");
    EXPECT_EQ(homeOption({"-x", "--home=/h2"}), "/h2");
    EXPECT_EQ(homeOption({"--home"}), std::nullopt);
    EXPECT_EQ(homeOption({"--create-admin", "ADMIN"}), std::nullopt);
    EXPECT_FALSE(executableFolder().empty());
}
