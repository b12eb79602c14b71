// Files a pupil may have planted are read without blocking, without his links, only as regular
// files of bounded size: a table of what he can put in a file's place, and a pupil's program that
// keeps swapping a desktop entry between a file and a FIFO while the agent reads it.
#include "platform/DesktopEntry.h"
#include "platform/GuardedFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace varnel;

namespace {

constexpr uid_t Pupil = 4714;

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A link as the pupil would make it: his own (the test runs as root, whose links root owns).
void pupilsLink(const fs::path& target, const fs::path& link)
{
    fs::create_symlink(target, link);
    if (::geteuid() == 0)
        ASSERT_EQ(::lchown(link.c_str(), Pupil, Pupil), 0);
}

class GuardedFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("varnel-guarded-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "home");
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
};

} // namespace

TEST_F(GuardedFileTest, TakesOnlyRegularFilesOfBoundedSizeAndNoLinkOfThePupil)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of another user need root";
    const fs::path home = root / "home";
    writeText(home / "entry.desktop", "[Desktop Entry]\nType=Application\nName=Notiz\n");
    writeText(home / "big.png", std::string(2048, 'x'));
    ASSERT_EQ(::mkfifo((home / "fifo.desktop").c_str(), 0644), 0);
    fs::create_directories(root / "system" / "icons");
    writeText(root / "system" / "icons" / "real.png", "PNG");
    fs::create_symlink(root / "system" / "icons" / "real.png", root / "system" / "roots-link.png"); // root's own
    pupilsLink("/etc/shadow", home / "shadow.desktop");
    pupilsLink("/etc", home / "etc-folder");
    pupilsLink(root / "system" / "roots-link.png", home / "via-pupil.png");

    const struct {
        fs::path path;
        LinkRule links;
        bool read;
    } cases[] = {
        {home / "entry.desktop", LinkRule::None, true},
        {home / "fifo.desktop", LinkRule::OwnedByRoot, false}, // opened without blocking, refused on the descriptor
        {home / "shadow.desktop", LinkRule::OwnedByRoot, false},
        {home / "etc-folder" / "passwd", LinkRule::OwnedByRoot, false}, // a link of his in a folder above
        {home / "via-pupil.png", LinkRule::OwnedByRoot, false},
        {root / "system" / "roots-link.png", LinkRule::OwnedByRoot, true},
        {root / "system" / "roots-link.png", LinkRule::None, false},
        {home / "big.png", LinkRule::None, false}, // over the cap below
        {home, LinkRule::None, false},
        {home / "missing.desktop", LinkRule::None, false},
        {"/dev/zero", LinkRule::OwnedByRoot, false},
    };
    for (const auto& c : cases) {
        GuardedRead how;
        how.cap = 1024;
        how.links = c.links;
        const GuardedBytes got = readGuardedFile(c.path.string(), how);
        EXPECT_EQ(bool(got), c.read) << c.path << " " << got.error;
        EXPECT_EQ(got.error.empty(), c.read) << c.path;
    }
    EXPECT_EQ(readIconFile(home / "via-pupil.png"), "");
    EXPECT_EQ(readIconFile(root / "system" / "roots-link.png"), "PNG");
}

TEST_F(GuardedFileTest, AnEntrySwappedWithAFifoNeverHoldsUpItsReader)
{
    const fs::path entry = root / "home" / "notiz.desktop";
    const std::string text = "[Desktop Entry]\nType=Application\nName=Notiz\nExec=/bin/true\nIcon=/bin/true\n";
    writeText(entry, text);
    // The pupil's program: puts a fresh file, then a fresh FIFO in the entry's place, without end.
    std::atomic<bool> stop = false;
    std::thread swapper([&] {
        const fs::path file = root / "home" / ".file";
        const fs::path fifo = root / "home" / ".fifo";
        while (!stop) {
            writeText(file, text);
            ::rename(file.c_str(), entry.c_str());
            ::mkfifo(fifo.c_str(), 0644);
            ::rename(fifo.c_str(), entry.c_str());
        }
    });
    int entries = 0;
    for (int round = 0; round < 2000; ++round) {
        entries += DesktopEntry::read(entry) ? 1 : 0;
        (void)readIconFile(entry);
        (void)ResolveShortcut(entry.string());
    }
    stop = true;
    swapper.join();
    // Every read came back; those that met the file took it whole.
    EXPECT_GT(entries, 0);
}
