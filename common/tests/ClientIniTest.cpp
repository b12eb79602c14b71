#include "common/ClientIni.h"

#include "common/IniFile.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(ClientIni, ReadsTheSharedKeysWithoutRegardToCase)
{
    const ClientIni settings = ClientIni::read(IniFile::parse(
        "[connect]\r\nsrvaddress=master.schule\r\nSRVPORT=57100\r\nRegister=1\r\n"
        "[IDENT]\r\nClientSign=PC01\r\nClientGUID={C}\r\n[Group]\r\nGroupSign=5a\r\nGroupGUID={G}\r\n"
        "[ROOM]\r\nRoomSign=R12\r\nRoomGUID={R}\r\n[LOCAL]\r\nLocalPath=daten\r\n"));
    EXPECT_EQ(settings.SrvAddress, "master.schule");
    EXPECT_EQ(settings.SrvPort, 57100);
    EXPECT_TRUE(settings.Register);
    EXPECT_EQ(settings.ClientSign, "PC01");
    EXPECT_EQ(settings.ClientGUID, "{C}");
    EXPECT_EQ(settings.GroupSign, "5a");
    EXPECT_EQ(settings.GroupGUID, "{G}");
    EXPECT_EQ(settings.RoomSign, "R12");
    EXPECT_EQ(settings.RoomGUID, "{R}");
    EXPECT_EQ(settings.LOCALPATH, "daten");
}

TEST(ClientIni, MissingKeysGiveTheDefaultsAndTheCallersBasePort)
{
    const IniFile empty = IniFile::parse("[CONNECT]\r\nSrvPort=none\r\n");
    const ClientIni settings = ClientIni::read(empty);
    EXPECT_EQ(settings.SrvPort, 57000);
    EXPECT_FALSE(settings.Register);
    EXPECT_EQ(settings.SrvAddress, "");
    EXPECT_EQ(settings.LOCALPATH, "");
    EXPECT_EQ(ClientIni::read(empty, 57800).SrvPort, 57800);
    EXPECT_EQ(ClientIni::load("/nonexistent/VarnelClient.ini", 57800).SrvPort, 57800);
}

TEST(ClientIni, DataFolderRelativeBelowTheProgramFolderAlwaysWithASlash)
{
    struct Case {
        const char* configured;
        const char* folder;
    };
    for (const Case& c : {Case{"", "/opt/varnel/data/"}, Case{"daten", "/opt/varnel/daten/"},
                          Case{"daten/", "/opt/varnel/daten/"}, Case{"/srv/pupil", "/srv/pupil/"},
                          Case{"/srv/pupil/", "/srv/pupil/"}})
        EXPECT_EQ(ClientIni::dataFolder(c.configured, "/opt/varnel"), c.folder) << c.configured;
}

} // namespace
} // namespace varnel
