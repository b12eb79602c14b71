// Whether anyone but root could change a desktop entry: by the file's own rights, by any folder on
// the way (a sticky folder only for what he owns) and by where links lead. An id and groups that
// need no account stand in for a pupil; files are handed to them with chown (the tests run as root).
#include "platform/OnlyRootMayChange.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace varnel;

namespace {

constexpr uid_t Pupil = 4242;
constexpr gid_t PupilsGroup = 4343;

class OnlyRootMayChangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::geteuid(), 0u) << "hands files to another user";
        root = fs::temp_directory_path() / ("varnel-only-root-" + std::to_string(::getpid()));
        fs::create_directories(root);
        folder("system", 0755);
        file("system/entry", 0644);
        file("system/his", 0644, 0, Pupil);
        file("system/open", 0666);
        file("system/class-writes", 0664, PupilsGroup);
        folder("roots-group", 0775);
        file("roots-group/entry", 0644);
        folder("class", 0775, PupilsGroup);
        file("class/entry", 0644);
        folder("shared", 01777);
        file("shared/entry", 0644);
        file("shared/his", 0644, 0, Pupil);
        folder("home", 0755, 0, Pupil);
        file("home/entry", 0644);
        fs::create_symlink(root / "home/entry", root / "system/to-home");
        fs::create_symlink("entry", root / "system/to-entry");
        fs::create_symlink(root / "home", root / "system/home-folder");
        fs::create_symlink(root / "system/to-home", root / "system/chain");
    }
    void TearDown() override { fs::remove_all(root); }

    void folder(const char* name, mode_t mode, gid_t group = 0, uid_t owner = 0)
    {
        fs::create_directory(root / name);
        ASSERT_EQ(::chown((root / name).c_str(), owner, group), 0);
        ASSERT_EQ(::chmod((root / name).c_str(), mode), 0);
    }
    void file(const char* name, mode_t mode, gid_t group = 0, uid_t owner = 0)
    {
        std::ofstream(root / name) << "[Desktop Entry]\n";
        ASSERT_EQ(::chown((root / name).c_str(), owner, group), 0);
        ASSERT_EQ(::chmod((root / name).c_str(), mode), 0);
    }

    fs::path root;
};

TEST_F(OnlyRootMayChangeTest, AnyoneElsesFileFolderOrLinkOnTheWayCounts)
{
    const struct {
        const char* path;
        bool onlyRoot;
    } cases[] = {
        {"system/entry", true},
        {"system/his", false},          // a pupil's own file
        {"system/open", false},         // anyone may write it
        {"system/class-writes", false}, // a group of pupils may write it
        {"roots-group/entry", true},    // only root's group may write the folder
        {"class/entry", false},         // a group of pupils may write the folder
        {"shared/entry", true},         // a sticky folder: root's entry stays root's
        {"shared/his", false},
        {"home/entry", false},          // a pupil's folder
        {"system/to-home", false},      // a link into a pupil's folder
        {"system/chain", false},        // through another link
        {"system/home-folder/entry", false},
        {"system/to-entry", true},      // a link beside it
        {"system/missing", false},
        {"system/../system/entry", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(onlyRootMayChange(root / c.path), c.onlyRoot) << c.path;
    EXPECT_FALSE(onlyRootMayChange("system/entry")); // a relative path tells nothing
}

} // namespace
