#include "common/IniFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <unistd.h>

using namespace varnel;

TEST(IniFile, SectionsAndKeysIgnoreCaseAndTheFirstMatchWins)
{
    const IniFile ini = IniFile::parse("[Local]\r\nLocalPath = /srv/data/ \r\nlocalpath=second\r\n[local]\r\nother=1\r\n");
    EXPECT_EQ(ini.readString("LOCAL", "LOCALPATH", ""), "/srv/data/");
    EXPECT_EQ(ini.readString("local", "OTHER", "none"), "none");
    EXPECT_EQ(ini.readString("NOSUCH", "x", "fallback"), "fallback");
}

TEST(IniFile, IntegersAndBooleansFallBackToTheDefaultWhenNotAnInteger)
{
    const IniFile ini = IniFile::parse("[CONNECT]\nSrvPort=57100\nRegister=True\nA=1\nB=0\nC=-3\nD=12abc\nE=\nF=99999999999\n");
    EXPECT_EQ(ini.readInteger("CONNECT", "SrvPort", 57000), 57100);
    EXPECT_EQ(ini.readInteger("CONNECT", "D", 7), 7);
    EXPECT_EQ(ini.readInteger("CONNECT", "F", 7), 7);
    EXPECT_FALSE(ini.readBool("CONNECT", "Register", false));
    EXPECT_TRUE(ini.readBool("CONNECT", "Register", true));
    EXPECT_TRUE(ini.readBool("CONNECT", "A", false));
    EXPECT_FALSE(ini.readBool("CONNECT", "B", true));
    EXPECT_TRUE(ini.readBool("CONNECT", "C", false));
    EXPECT_TRUE(ini.readBool("CONNECT", "E", true));
    EXPECT_FALSE(ini.readBool("CONNECT", "missing", false));
}

TEST(IniFile, RewritingKeepsOrderCommentsUnknownKeysAndBackslashes)
{
    const std::string original = "; Kommentar\r\n[LOCAL]\r\nLOCALPATH=C:\\Dokumente und Einstellungen\\All Users\\Dokumente\\\r\nUnknown = kept as is\r\n\r\n[DEBUG]\r\nISDEBUG=0\r\n";
    IniFile ini = IniFile::parse(original);
    EXPECT_EQ(ini.readString("LOCAL", "LOCALPATH", ""), "C:\\Dokumente und Einstellungen\\All Users\\Dokumente\\");
    EXPECT_EQ(ini.text(), original);

    ini.writeBool("debug", "isdebug", true);
    ini.writeString("LOCAL", "New", "a\\b");
    ini.writeInteger("CONNECT", "SrvPort", 57000);
    EXPECT_EQ(ini.text(),
        "; Kommentar\r\n[LOCAL]\r\nLOCALPATH=C:\\Dokumente und Einstellungen\\All Users\\Dokumente\\\r\nUnknown = kept as is\r\nNew=a\\b\r\n\r\n"
        "[DEBUG]\r\nISDEBUG=1\r\n[CONNECT]\r\nSrvPort=57000\r\n");
}

TEST(IniFile, DeletesKeysAndSections)
{
    IniFile ini = IniFile::parse("[A]\nx=1\ny=2\n[B]\nz=3\n");
    ini.deleteKey("a", "X");
    ini.eraseSection("b");
    EXPECT_EQ(ini.keyNames("A"), std::vector<std::string>{"y"});
    EXPECT_EQ(ini.sectionNames(), std::vector<std::string>{"A"});
}

TEST(IniFile, SavesWholeAndLoadsAMissingFileAsEmpty)
{
    const auto folder = std::filesystem::temp_directory_path() / ("varnel-ini-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    IniFile ini;
    ini.writeString("IDENT", "ClientSign", "PC 01");
    ini.save(folder / "VarnelClient.ini");
    EXPECT_EQ(IniFile::load(folder / "VarnelClient.ini").readString("ident", "clientsign", ""), "PC 01");
    EXPECT_TRUE(IniFile::load(folder / "missing.ini").sectionNames().empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file left behind";
    std::filesystem::remove_all(folder);
}

TEST(IniFile, ALineBreakInAValueCannotAddKeys)
{
    IniFile ini;
    ini.writeString("FIREWALL", "SEND", "ON COMMAND ERROR: x\r\n[CONNECT]\r\nRegister=1");
    const IniFile reread = IniFile::parse(ini.text());
    EXPECT_FALSE(reread.hasSection("CONNECT"));
    EXPECT_EQ(reread.readString("FIREWALL", "SEND", ""), "ON COMMAND ERROR: x  [CONNECT]  Register=1");
}

TEST(IniFile, OverlongLinesAreSkippedAndNeverHeldWhole)
{
    const auto folder = std::filesystem::temp_directory_path() / ("varnel-ini-long-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string longest(IniFile::MaxLineLength - 5, 'k'); // with "Kept=" just the cap
    const std::string text = "[SETTINGS]\r\nPASSWORD=" + std::string(8 << 20, 'x') + "\r\nPort=5901\r\nKept=" + longest
        + "\r\n[OTHER]\r\nLast=" + std::string(IniFile::MaxLineLength, 'y');
    std::FILE* file = std::fopen((folder / "VarnelVNC.INI").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);

    for (const IniFile& ini : {IniFile::load(folder / "VarnelVNC.INI"), IniFile::parse(text)}) {
        EXPECT_FALSE(ini.value("SETTINGS", "PASSWORD"));
        EXPECT_EQ(ini.readInteger("SETTINGS", "Port", 5900), 5901);
        EXPECT_EQ(ini.readString("SETTINGS", "Kept", ""), longest);
        EXPECT_FALSE(ini.value("OTHER", "Last")); // the last line, without a line end
        EXPECT_EQ(ini.skippedLines(), 2u);
    }
    std::filesystem::remove_all(folder);
}

TEST(IniFile, IndexesFollowEveryChange)
{
    IniFile ini = IniFile::parse("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\nY=3\r\n[a]\r\nx=9\r\nz=4\r\n");
    EXPECT_EQ(ini.readString("a", "X", ""), "1");
    EXPECT_EQ(ini.readString("b", "y", ""), "2");
    EXPECT_FALSE(ini.value("A", "z")); // only the first section of a name is read

    ini.writeString("A", "w", "5"); // goes before the blank line that closes [A]
    ini.writeString("A", "x", "6");
    EXPECT_EQ(ini.readString("A", "w", ""), "5");
    EXPECT_EQ(ini.readString("A", "X", ""), "6");
    ini.deleteKey("B", "y");
    EXPECT_EQ(ini.readString("B", "y", ""), "3"); // the second "Y" is now the first
    ini.eraseSection("a");
    EXPECT_FALSE(ini.hasSection("A"));
    EXPECT_EQ(ini.readString("B", "Y", ""), "3");
    ini.writeString("A", "x", "7");
    EXPECT_EQ(ini.text(), "[B]\r\nY=3\r\n[A]\r\nx=7\r\n");

    // Many sections: every one of them found, the first of a repeated name winning.
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += "[Grid\\Columns\\F" + std::to_string(i % 4000) + "]\r\nIndex=" + std::to_string(i) + "\r\n";
    const IniFile grid = IniFile::parse(many);
    EXPECT_EQ(grid.readInteger("grid\\columns\\f3999", "index", -1), 3999);
    EXPECT_EQ(grid.readInteger("GRID\\COLUMNS\\F17", "INDEX", -1), 17);
    EXPECT_EQ(grid.sectionNames().size(), 5000u);
}
