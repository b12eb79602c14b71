#include "platform/FileNameResolver.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using varnel::resolveFileName;

class FileNameResolverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("varnel-resolver-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    void touch(const std::string& name) { std::ofstream(folder / name) << "x"; }
    fs::path folder;
};

TEST_F(FileNameResolverTest, FindsAFileWhoseNameDiffersInCase)
{
    touch("default.dat");
    EXPECT_EQ(resolveFileName(folder, "Default.dat"), folder / "default.dat");
}

TEST_F(FileNameResolverTest, PrefersTheExactSpelling)
{
    touch("Default.dat");
    touch("default.dat");
    EXPECT_EQ(resolveFileName(folder, "default.dat"), folder / "default.dat");
}

TEST_F(FileNameResolverTest, ReturnsTheGivenNameWhenNothingMatches)
{
    EXPECT_EQ(resolveFileName(folder, "restrict.dat"), folder / "restrict.dat");
    EXPECT_EQ(resolveFileName(folder / "missing", "a"), folder / "missing" / "a");
}
