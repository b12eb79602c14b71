#include "common/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>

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
