#include "master/core/ftp/TFTPServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace varnel::master {
namespace {

namespace fs = std::filesystem;
using Links = TFTPServer::LinkHandling;

TEST(TFTPServerPaths, CombinesWithTheCurrentDirectory)
{
    struct Case {
        const char* current;
        const char* requested;
        std::optional<std::string> result;
    };
    const Case cases[] = {
        {"/", "", "/"},
        {"/", "big.bin", "/big.bin"},
        {"/tools", "x.txt", "/tools/x.txt"},
        {"/tools", "/x.txt", "/x.txt"},
        {"/tools", "\\x.txt", "/x.txt"},
        {"/tools", "sub\\x.txt", "/tools/sub/x.txt"},
        {"/tools", "./a//b/./", "/tools/a/b"},
        {"/tools", "../x", "/x"},
        {"/", "..", std::nullopt},
        {"/", "../x", std::nullopt},
        {"/tools", "../../x", std::nullopt},
        {"/", "/a/../../x", std::nullopt},
        {"/", "..\\x", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFTPServer::combine(c.current, c.requested), c.result) << c.current << " + " << c.requested;
}

TEST(TFTPServerPaths, ChangesDirectoryAndStopsAtTheRoot)
{
    EXPECT_EQ(TFTPServer::changeDir("/", "../"), "/");
    EXPECT_EQ(TFTPServer::changeDir("/", ".."), "/");
    EXPECT_EQ(TFTPServer::changeDir("/tools", "../"), "/");
    EXPECT_EQ(TFTPServer::changeDir("/a/b", ".."), "/a");
    EXPECT_EQ(TFTPServer::changeDir("/a", "b"), "/a/b");
    EXPECT_EQ(TFTPServer::changeDir("/a", "/"), "/");
    EXPECT_EQ(TFTPServer::changeDir("/", "../../x"), std::nullopt);
}

class TFTPServerFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("tftpserver-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(home() / "tools");
        fs::create_directories(m_root / "outside");
        write(home() / "a.txt", "123456789");
        write(home() / "empty", "");
        write(m_root / "outside" / "secret", "secret");
        fs::create_symlink(m_root / "outside" / "secret", home() / "leak");
        fs::create_symlink(m_root / "outside", home() / "leakdir");
        fs::create_symlink(home() / "a.txt", home() / "inner");
        fs::create_symlink(m_root / "outside" / "missing", home() / "dangling");
        fs::create_symlink("../../outside", home() / "tools" / "up");
        fs::create_symlink("../../outside/none", home() / "tools" / "gone");
    }
    void TearDown() override { fs::remove_all(m_root); }

    static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    fs::path home() const { return m_root / "Upload"; }

    fs::path m_root;
};

TEST_F(TFTPServerFiles, MapsInsideTheHomeFolderOnly)
{
    const auto canonicalHome = fs::canonical(home());
    EXPECT_EQ(TFTPServer::mapPath("/", "", home()), canonicalHome);
    EXPECT_EQ(TFTPServer::mapPath("/", "a.txt", home()), canonicalHome / "a.txt");
    EXPECT_EQ(TFTPServer::mapPath("/tools", "new.txt", home()), canonicalHome / "tools" / "new.txt");
    EXPECT_EQ(TFTPServer::mapPath("/", "inner", home()), canonicalHome / "a.txt");
    for (const char* escape : {"../outside/secret", "leak", "leakdir", "leakdir/secret", "leakdir/new", "dangling",
                               "tools/up/secret", "tools/up", "tools/gone/new"})
        EXPECT_EQ(TFTPServer::mapPath("/", escape, home()), std::nullopt) << escape;
}

TEST_F(TFTPServerFiles, EntriesAreTheLinksThemselves)
{
    const auto canonicalHome = fs::canonical(home());
    EXPECT_EQ(TFTPServer::mapPath("/", "leak", home(), Links::Entry), canonicalHome / "leak");
    EXPECT_EQ(TFTPServer::mapPath("/", "tools/up", home(), Links::Entry), canonicalHome / "tools" / "up");
    EXPECT_EQ(TFTPServer::mapPath("/", "leakdir/secret", home(), Links::Entry), std::nullopt);
    EXPECT_EQ(TFTPServer::mapPath("/", "/", home(), Links::Entry), std::nullopt);
}

TEST_F(TFTPServerFiles, ChecksumIsTheZipCrc)
{
    EXPECT_EQ(TFTPServer::fileCrc(home() / "a.txt"), "CBF43926");
    EXPECT_EQ(TFTPServer::fileCrc(home() / "empty"), "00000000");
    EXPECT_EQ(TFTPServer::fileCrc(home() / "missing"), std::nullopt);
}

TEST_F(TFTPServerFiles, ListsWhatStaysInside)
{
    std::vector<std::string> names;
    for (const auto& entry : TFTPServer::listFolder(home(), home()))
        names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "a.txt", "empty", "inner", "tools"}));
    const auto entries = TFTPServer::listFolder(home(), home());
    EXPECT_EQ(entries[2].size, 9u);
    EXPECT_EQ(entries[4].kind, FtpListingEntry::Kind::File);
    EXPECT_EQ(entries[5].kind, FtpListingEntry::Kind::Directory);
}

} // namespace
} // namespace varnel::master
