// Files a pupil may have planted are read without blocking, without his links, only as regular
// files of bounded size, and whole: a table of what he can put in a file's place, read by root and
// by the child with the pupil's rights, and a pupil's program that keeps swapping a desktop entry
// between a file and a FIFO while the agent reads it.
#include "platform/DesktopEntry.h"
#include "platform/GuardedFile.h"
#include "platform/testing/SystemTestUser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace varnel;

namespace {

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A link as the pupil would make it: his own (the test runs as root, whose links root owns).
void pupilsLink(const fs::path& target, const fs::path& link, const varnel::testing::SystemTestUser& pupil)
{
    fs::create_symlink(target, link);
    ASSERT_EQ(::lchown(link.c_str(), pupil.uid(), pupil.gid()), 0);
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
    const varnel::testing::SystemTestUser pupil("guarded");
    pupilsLink("/etc/shadow", home / "shadow.desktop", pupil);
    pupilsLink("/etc", home / "etc-folder", pupil);
    pupilsLink(root / "system" / "roots-link.png", home / "via-pupil.png", pupil);

    const std::string entryText = "[Desktop Entry]\nType=Application\nName=Notiz\n";
    const struct {
        fs::path path;
        LinkRule links;
        std::optional<std::string> read;
    } cases[] = {
        {home / "entry.desktop", LinkRule::None, entryText},
        {home / "fifo.desktop", LinkRule::OwnedByRoot, std::nullopt}, // opened without blocking, refused on the descriptor
        {home / "shadow.desktop", LinkRule::OwnedByRoot, std::nullopt},
        {home / "etc-folder" / "passwd", LinkRule::OwnedByRoot, std::nullopt}, // a link of his in a folder above
        {home / "via-pupil.png", LinkRule::OwnedByRoot, std::nullopt},
        {root / "system" / "roots-link.png", LinkRule::OwnedByRoot, "PNG"},
        {root / "system" / "roots-link.png", LinkRule::None, std::nullopt},
        {home / "big.png", LinkRule::None, std::nullopt}, // over the cap below
        {home, LinkRule::None, std::nullopt},
        {home / "missing.desktop", LinkRule::None, std::nullopt},
        {"/dev/zero", LinkRule::OwnedByRoot, std::nullopt},
    };
    // Root itself, and the child that reads with the pupil's rights: the same answers.
    for (const std::optional<uid_t> reader : {std::optional<uid_t>(), std::optional<uid_t>(pupil.uid())}) {
        for (const auto& c : cases) {
            GuardedRead how;
            how.cap = 1024;
            how.links = c.links;
            how.asUser = reader;
            const GuardedBytes got = readGuardedFile(c.path.string(), how);
            EXPECT_EQ(got.bytes, c.read) << c.path << " " << got.error << (reader ? " as the pupil" : " as root");
            EXPECT_EQ(got.error.empty(), c.read.has_value()) << c.path;
        }
    }
    // A file that must be a given user's: root's entry is not the pupil's.
    GuardedRead owned;
    owned.owner = pupil.uid();
    EXPECT_FALSE(readGuardedFile((home / "entry.desktop").string(), owned));
    owned.owner = ::geteuid();
    EXPECT_EQ(readGuardedFile((home / "entry.desktop").string(), owned).bytes, entryText);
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
    // Root reads the entry and its icon, and the child with the pupil's rights reads it as a
    // result would be read: each read either fails or takes the file whole.
    std::optional<varnel::testing::SystemTestUser> pupil;
    if (::geteuid() == 0)
        pupil.emplace("swapped");
    int entries = 0;
    int whole = 0;
    for (int round = 0; round < 2000; ++round) {
        if (const auto read = DesktopEntry::read(entry)) {
            ++entries;
            EXPECT_EQ(read->name, "Notiz");
            EXPECT_EQ(read->exec, "/bin/true");
        }
        const std::string icon = readIconFile(entry);
        EXPECT_TRUE(icon.empty() || icon == text) << icon.size();
        (void)ResolveShortcut(entry.string());
        if (pupil && round % 50 == 0) {
            GuardedRead how;
            how.asUser = pupil->uid();
            const GuardedBytes got = readGuardedFile(entry.string(), how);
            EXPECT_TRUE(!got || *got.bytes == text) << got.bytes->size();
            whole += got ? 1 : 0;
        }
    }
    stop = true;
    swapper.join();
    EXPECT_GT(entries, 0);
}
