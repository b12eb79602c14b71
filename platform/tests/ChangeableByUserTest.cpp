// Whether a pupil could change a desktop entry: by the file's own rights, by any folder on the way
// (a sticky folder only for what he owns) and by where links lead. A pupil id and group that need
// no account stand in for the pupil; files are handed to them with chown (the tests run as root).
#include "platform/ChangeableByUser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace varnel;

namespace {

constexpr uid_t Pupil = 4242;
constexpr gid_t PupilsGroup = 4343;
constexpr gid_t OtherGroup = 4444;

class ChangeableByUserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::geteuid(), 0u) << "hands files to another user";
        root = fs::temp_directory_path() / ("varnel-changeable-" + std::to_string(::getpid()));
        fs::create_directories(root);
        folder("system", 0755);
        file("system/entry", 0644);
        file("system/his", 0644, Pupil);
        file("system/open", 0666);
        folder("class", 0775, PupilsGroup);
        file("class/entry", 0644);
        folder("other-class", 0775, OtherGroup);
        file("other-class/entry", 0644);
        folder("shared", 01777);
        file("shared/entry", 0644);
        file("shared/his", 0644, Pupil);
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
    void file(const char* name, mode_t mode, uid_t owner = 0)
    {
        std::ofstream(root / name) << "[Desktop Entry]\n";
        ASSERT_EQ(::chown((root / name).c_str(), owner, 0), 0);
        ASSERT_EQ(::chmod((root / name).c_str(), mode), 0);
    }

    fs::path root;
};

TEST_F(ChangeableByUserTest, ThePupilChangesWhatHeOwnsOrMayWriteOnTheWay)
{
    UserRights pupil;
    pupil.uid = Pupil;
    pupil.groups = {Pupil, PupilsGroup};
    const struct {
        const char* path;
        bool changeable;
    } cases[] = {
        {"system/entry", false},
        {"system/his", true},           // his own file
        {"system/open", true},          // anyone may write it
        {"class/entry", true},          // his group may write the folder
        {"other-class/entry", false},
        {"shared/entry", false},        // a sticky folder: not his entry
        {"shared/his", true},
        {"home/entry", true},           // his folder
        {"system/to-home", true},       // a link into his folder
        {"system/chain", true},         // through another link
        {"system/home-folder/entry", true},
        {"system/to-entry", false},     // a link beside it
        {"system/missing", true},
        {"system/../system/entry", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(changeableBy(root / c.path, pupil), c.changeable) << c.path;
    EXPECT_TRUE(changeableBy("system/entry", pupil)); // a relative path tells nothing

    // Nobody in particular: only what anyone may write.
    EXPECT_FALSE(changeableBy(root / "system/his", UserRights{}));
    EXPECT_TRUE(changeableBy(root / "system/open", UserRights{}));
}

} // namespace
