// Files and folders a program makes or owns are its user's only (or, in a store shared with a
// group, that group's too): the process's umask, honoured by the atomic writes too, the tightening
// of a folder an older version left open, and the lock that keeps a home to one program.
#include "platform/ProcessLimits.h"
#include "platform/SharedStore.h"

#include "common/AtomicFile.h"
#include "platform/HomeLock.h"
#include "platform/SecretFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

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

// The teacher PC's store: a folder shared with a group (set-group-id, the group's rwx, nothing for
// others). What is made or owned in it is the group's and nobody else's; its secrets may be read
// by the group, never by others.
TEST_F(PrivateFilesTest, AFolderSharedWithAGroupIsOpenedToItAndClosedToOthers)
{
    const fs::path store = root / "store";
    fs::create_directories(store / "Daten");
    EXPECT_FALSE(sharedGroupOf(store));
    ASSERT_EQ(::chmod(store.c_str(), 02770), 0);
    ASSERT_EQ(sharedGroupOf(store), ::getegid());
    ASSERT_EQ(::chmod(store.c_str(), 02775), 0);
    EXPECT_FALSE(sharedGroupOf(store)) << "others may pass: not a store";
    ASSERT_EQ(::chmod(store.c_str(), 02770), 0);

    EXPECT_TRUE(makePrivateFolder(store / "Upload/neu"));
    EXPECT_EQ(modeOf(store / "Upload"), 02770u);
    EXPECT_EQ(modeOf(store / "Upload/neu"), 02770u);

    writeFileAtomically(store / "Daten/alt.rom", "x", 0604);
    writeFileAtomically(store / "varnel-sign", "x", 0755);
    fs::permissions(store / "Daten", fs::perms(0705));
    fs::create_symlink("/etc/passwd", store / "link");
    EXPECT_TRUE(keepTreeToGroup(store, ::getegid()));
    EXPECT_EQ(modeOf(store / "Daten"), 02770u);
    EXPECT_EQ(modeOf(store / "Daten/alt.rom"), 0660u);
    EXPECT_EQ(modeOf(store / "varnel-sign"), 0770u);
    EXPECT_EQ(modeOf("/etc/passwd"), 0644u); // a link is not followed

    // Names any member may place: a link, or a second name of a file elsewhere, is left alone,
    // and so is what it leads to.
    writeFileAtomically(root / "elsewhere", "x", 0600);
    writeFileAtomically(root / "elsewhere-too", "x", 0600);
    fs::create_symlink(root / "elsewhere", store / "Daten/TABLARO.sqlite-journal");
    fs::create_hard_link(root / "elsewhere-too", store / "Daten/TABLARO.sqlite-shm");
    writeFileAtomically(store / "Daten/TABLARO.sqlite-wal", "x", 0600);
    for (const char* suffix : {"-journal", "-shm", "-wal"})
        EXPECT_TRUE(keepFileToItsFolder(store / (std::string("Daten/TABLARO.sqlite") + suffix)));
    EXPECT_TRUE(keepTreeToGroup(store, ::getegid()));
    EXPECT_EQ(modeOf(root / "elsewhere"), 0600u);
    EXPECT_EQ(modeOf(root / "elsewhere-too"), 0600u);
    EXPECT_EQ(modeOf(store / "Daten/TABLARO.sqlite-wal"), 0660u);

    // The umask of a store: new files the group's, never others'.
    keepNewFilesToGroup();
    writeFileAtomically(store / "VarnelMaster.INI", "x");
    EXPECT_EQ(modeOf(store / "VarnelMaster.INI"), 0660u);

    writeSecretFile(store / "VarnelMaster.ftppass", "geheim\n");
    EXPECT_EQ(modeOf(store / "VarnelMaster.ftppass"), 0660u);
    EXPECT_EQ(readSecretFile(store / "VarnelMaster.ftppass"), "geheim\n");
    EXPECT_FALSE(secretFileIsOpen(store / "VarnelMaster.ftppass"));
    ASSERT_EQ(::chmod((store / "VarnelMaster.ftppass").c_str(), 0664), 0);
    EXPECT_THROW(readSecretFile(store / "VarnelMaster.ftppass"), std::runtime_error);
    EXPECT_TRUE(secretFileIsOpen(store / "VarnelMaster.ftppass"));
    // Outside a store a secret is its owner's alone, as ever.
    writeSecretFile(root / "VarnelMaster.dbpass", "geheim\n");
    ASSERT_EQ(::chmod((root / "VarnelMaster.dbpass").c_str(), 0640), 0);
    EXPECT_THROW(readSecretFile(root / "VarnelMaster.dbpass"), std::runtime_error);

    // A member's link under a secret's name would make a private file of the teacher (mode 0600,
    // hers) the secret: it is refused, and so is a link in place of a folder the program makes.
    writeFileAtomically(root / "private", "nur ihres", 0600);
    fs::remove(store / "VarnelMaster.ftppass");
    fs::create_symlink(root / "private", store / "VarnelMaster.ftppass");
    EXPECT_THROW(readSecretFile(store / "VarnelMaster.ftppass"), std::runtime_error);
    fs::create_directory(root / "her-folder");
    for (const char* name : {"UserData", "LessonResults"})
        fs::create_directory_symlink(root / "her-folder", store / name);
    errno = 0;
    EXPECT_FALSE(makePrivateFolder(store / "UserData"));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(makePrivateFolder(store / "LessonResults/Klasse"));
    EXPECT_TRUE(fs::is_empty(root / "her-folder"));
    // Outside a store the home's own links are its owner's and lead where he put them.
    fs::create_directory_symlink(root / "her-folder", root / "linked-home");
    EXPECT_TRUE(makePrivateFolder(root / "linked-home/Daten"));
}

// One program per home: the home folder itself is held, the kernel names its holder to a second
// start (whatever a file in the home says), and it is free again once the holder lets go.
TEST_F(PrivateFilesTest, AHomeIsHeldByOneProgramAtATime)
{
    writeFileAtomically(root / "VarnelMaster.lock", "jemand 1\n"); // a file in the home decides nothing
    auto first = std::make_unique<HomeLock>(root);
    ASSERT_TRUE(first->taken()) << first->error();
    EXPECT_EQ(HomeLock::holderOf(root), long(::getpid()));
    const HomeLock second(root);
    EXPECT_FALSE(second.taken());
    EXPECT_TRUE(second.error().empty()) << second.error();
    EXPECT_EQ(second.holderUser(), HomeLock::currentUserName());
    EXPECT_EQ(second.holderProcess(), long(::getpid()));
    first.reset();
    EXPECT_EQ(HomeLock::holderOf(root), 0);
    const HomeLock third(root);
    EXPECT_TRUE(third.taken());
    const HomeLock nowhere(root / "no/such/folder");
    EXPECT_FALSE(nowhere.taken());
    EXPECT_EQ(nowhere.error(), "Datei oder Verzeichnis nicht gefunden");
}
