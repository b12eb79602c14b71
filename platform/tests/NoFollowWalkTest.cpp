// Walks below a folder a pupil fills as he likes: removal goes however deep the tree (far past the
// descriptors a process may hold open) and never through a link; the count takes every block
// once and says when it was cut short.
#include "platform/NoFollowWalk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace varnel;

namespace {

class NoFollowWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("varnel-walk-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "outside");
        std::ofstream(root / "outside" / "fremd.txt") << "bleibt";
        fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override
    {
        ::close(fd);
        fs::remove_all(root);
    }

    // A chain of `depth` folders below `top`, made relative to open folders (the path grows past
    // what the system takes at once), with a file and a link to the outside at every level.
    void deepTree(const char* top, int depth)
    {
        ASSERT_EQ(::mkdirat(fd, top, 0755), 0);
        int level = ::openat(fd, top, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(level, 0);
        for (int i = 0; i < depth; ++i) {
            const int file = ::openat(level, "datei", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(file, 0);
            ASSERT_EQ(::write(file, "abc", 3), 3);
            ::close(file);
            ASSERT_EQ(::symlinkat((root / "outside").c_str(), level, "weg"), 0);
            ASSERT_EQ(::mkdirat(level, "tiefer-ein-recht-langer-name-fuer-den-pfad", 0755), 0);
            const int next = ::openat(level, "tiefer-ein-recht-langer-name-fuer-den-pfad", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(level);
            ASSERT_GE(next, 0);
            level = next;
        }
        ::close(level);
    }

    fs::path root;
    int fd = -1;
};

} // namespace

TEST_F(NoFollowWalkTest, RemovesATreeOfAnyDepthAndNeverWhatItsLinksPointAt)
{
    // Deeper than the descriptors this process may hold: a walk that kept one per level would fail.
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit few{256, limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    deepTree("tief", 1000);
    // A wide folder beside it, and a link as the folder's own name.
    fs::create_directories(root / "breit");
    for (int i = 0; i < 2000; ++i)
        std::ofstream(root / "breit" / ("f" + std::to_string(i)));
    fs::create_directory_symlink(root / "outside", root / "verweis");

    const NoFollowWalk::DiskUse counted = NoFollowWalk::diskUse(fd, "tief");
    EXPECT_FALSE(counted.whole); // deeper than a count goes
    EXPECT_GT(counted.bytes, 0u);

    EXPECT_TRUE(NoFollowWalk::removeTree(fd, "tief"));
    EXPECT_TRUE(NoFollowWalk::removeTree(fd, "breit"));
    EXPECT_TRUE(NoFollowWalk::removeTree(fd, "verweis"));
    EXPECT_TRUE(NoFollowWalk::removeTree(fd, "fehlt"));
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_FALSE(fs::exists(root / "tief"));
    EXPECT_FALSE(fs::exists(root / "breit"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "verweis")));
    std::ifstream kept(root / "outside" / "fremd.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "bleibt");
}

TEST_F(NoFollowWalkTest, CountsEachBlockOnceAndSaysWhenItWasCutShort)
{
    fs::create_directories(root / "lesson" / "sub");
    std::ofstream(root / "lesson" / "sub" / "a.bin") << std::string(64 << 10, 'a');
    fs::create_hard_link(root / "lesson" / "sub" / "a.bin", root / "lesson" / "b.bin");
    fs::create_directory_symlink(root / "outside", root / "lesson" / "weg");
    struct stat file {}, sub {}, lesson {};
    ASSERT_EQ(::stat((root / "lesson" / "b.bin").c_str(), &file), 0);
    ASSERT_EQ(::stat((root / "lesson" / "sub").c_str(), &sub), 0);
    ASSERT_EQ(::stat((root / "lesson").c_str(), &lesson), 0);
    struct stat link {};
    ASSERT_EQ(::lstat((root / "lesson" / "weg").c_str(), &link), 0);
    const std::uint64_t expected = std::uint64_t(file.st_blocks + sub.st_blocks + lesson.st_blocks + link.st_blocks) * 512;

    const NoFollowWalk::DiskUse whole = NoFollowWalk::diskUse(fd, "lesson");
    EXPECT_TRUE(whole.whole);
    EXPECT_EQ(whole.bytes, expected);

    const struct {
        NoFollowWalk::Bounds bounds;
        bool whole;
    } cases[] = {
        {{4, 8}, true},
        {{3, 8}, false}, // one entry too many
        {{4, 1}, false}, // one level too deep
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoFollowWalk::diskUse(fd, "lesson", c.bounds).whole, c.whole) << c.bounds.maxEntries << " " << c.bounds.maxDepth;
    EXPECT_TRUE(NoFollowWalk::diskUse(fd, "fehlt").whole);
    EXPECT_FALSE(NoFollowWalk::diskUse(fd, "lesson/weg").whole); // a link is no folder to count
}
