// Files and folders a program makes or owns are its user's only: the process's umask, honoured by
// the atomic writes too, and the tightening of a folder an older version left open.
#include "platform/ProcessLimits.h"

#include "common/AtomicFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace varnel;

namespace {

unsigned modeOf(const fs::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0xFFFF;
}

class PrivateFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousMask = ::umask(022);
        root = fs::temp_directory_path() / ("varnel-private-" + std::to_string(::getpid()));
        fs::create_directories(root);
    }
    void TearDown() override
    {
        ::umask(previousMask);
        fs::remove_all(root);
    }

    mode_t previousMask = 022;
    fs::path root;
};

} // namespace

TEST_F(PrivateFilesTest, WhatTheProgramMakesIsItsOwnersOnly)
{
    writeFileAtomically(root / "before.ini", "x"); // the default 0644 under the usual umask
    EXPECT_EQ(modeOf(root / "before.ini"), 0644u);

    keepNewFilesToOwner();
    writeFileAtomically(root / "restrict.dat", "x");
    writeFileAtomically(root / "VarnelClient", "x", 0755);
    fs::create_directories(root / "Lesson/Deutsch");
    EXPECT_EQ(modeOf(root / "restrict.dat"), 0600u);
    EXPECT_EQ(modeOf(root / "VarnelClient"), 0711u);
    // Folders stay passable, so a pupil reaches the lesson folder given to him below them.
    EXPECT_EQ(modeOf(root / "Lesson"), 0711u);
    EXPECT_EQ(modeOf(root / "Lesson/Deutsch"), 0711u);
}

TEST_F(PrivateFilesTest, AFolderLeftOpenIsTightenedButWhatOthersOwnIsLeft)
{
    fs::create_directories(root / "Registry/HKLM");
    fs::create_directories(root / "Lesson/pupil");
    for (const fs::path& file : {root / "VarnelClient.ini", root / "Registry/HKLM/key", root / "Lesson/pupil/work.odt"})
        writeFileAtomically(file, "x", 0644);
    writeFileAtomically(root / "VarnelClient", "x", 0755);
    fs::create_symlink("/etc/passwd", root / "link");
    fs::permissions(root, fs::perms(0755));
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) // a pupil's folder below the agent's, with what he made in it
        for (const fs::path& path : {root / "Lesson/pupil", root / "Lesson/pupil/work.odt"})
            ASSERT_EQ(::lchown(path.c_str(), 4711, 4711), 0);

    EXPECT_TRUE(keepTreeToOwner(root));
    EXPECT_EQ(modeOf(root), 0711u);
    EXPECT_EQ(modeOf(root / "VarnelClient.ini"), 0600u);
    EXPECT_EQ(modeOf(root / "Registry"), 0711u);
    EXPECT_EQ(modeOf(root / "Registry/HKLM/key"), 0600u);
    EXPECT_EQ(modeOf(root / "VarnelClient"), 0711u);
    EXPECT_EQ(modeOf("/etc/passwd"), 0644u); // a link is not followed
    if (asRoot) {
        EXPECT_EQ(modeOf(root / "Lesson/pupil"), 0755u);
        EXPECT_EQ(modeOf(root / "Lesson/pupil/work.odt"), 0644u);
    }
}
