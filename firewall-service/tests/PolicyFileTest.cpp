#include "firewall-service/FirewallServiceSettings.h"
#include "firewall-service/PolicyFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace varnel;
using namespace varnel::firewall;

namespace {

TEST(PolicyFile, LinesForTheBlockPort)
{
    const std::string https = "DROP TCP OUT FROM ANY TO ANY:443\r\n"
                              "DROP TCP IN FROM ANY:443 TO ANY\r\n";
    const std::string quic = "DROP UDP OUT FROM ANY TO ANY:443\r\n"
                             "DROP UDP IN FROM ANY:443 TO ANY\r\n";
    EXPECT_EQ(PolicyFile::text("80"), "DROP TCP OUT FROM ANY TO ANY:80\r\n"
                                      "DROP TCP IN FROM ANY:80 TO ANY\r\n"
                                          + https + quic);
    EXPECT_EQ(PolicyFile::text("8080"), "DROP TCP OUT FROM ANY TO ANY:8080\r\n"
                                        "DROP TCP IN FROM ANY:8080 TO ANY\r\n"
                                        "DROP TCP OUT FROM ANY TO ANY:80\r\n"
                                        "DROP TCP IN FROM ANY:80 TO ANY\r\n"
                                            + https + quic);
    // 443 as the block port is not written twice.
    EXPECT_EQ(PolicyFile::text("443"), "DROP TCP OUT FROM ANY TO ANY:443\r\n"
                                       "DROP TCP IN FROM ANY:443 TO ANY\r\n"
                                       "DROP TCP OUT FROM ANY TO ANY:80\r\n"
                                       "DROP TCP IN FROM ANY:80 TO ANY\r\n"
                                           + quic);
    EXPECT_EQ(PolicyFile::text("3128").substr(0, 35), "DROP TCP OUT FROM ANY TO ANY:3128\r\n");
}

TEST(PolicyFile, OnlyAPlainPortNumberIsABlockPort)
{
    const struct {
        const char* typed;
        std::optional<std::string> port;
    } cases[] = {
        {"80", "80"},       {"8080", "8080"},   {"1", "1"},           {"65535", "65535"}, {"080", "80"},
        {"0", std::nullopt}, {"65536", std::nullopt}, {"99999", std::nullopt}, {"123456", std::nullopt},
        {"", std::nullopt},  {" 80", std::nullopt},   {"80 ", std::nullopt},   {"+80", std::nullopt},
        {"-1", std::nullopt}, {"80-90", std::nullopt}, {"80 TO ANY", std::nullopt},
        {"80\r\nPASS IP BOTH FROM ANY TO ANY", std::nullopt}, {"x", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PolicyFile::checkedBlockPort(c.typed), c.port) << '"' << c.typed << '"';
}

class FirewallServiceSettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        home = std::filesystem::temp_directory_path() / ("fwsettings-" + std::to_string(getpid()));
        std::filesystem::create_directories(home);
    }
    void TearDown() override { std::filesystem::remove_all(home); }
    void writeIni(const std::string& text) { std::ofstream(home / "VarnelClient.ini", std::ios::binary) << text; }

    std::filesystem::path home;
};

TEST_F(FirewallServiceSettingsTest, PortAndDataFolder)
{
    auto settings = FirewallServiceSettings::load(home); // no file at all
    EXPECT_EQ(settings.firewallPort, 57810);
    EXPECT_EQ(settings.dataFolder, home / "data/"); // the agent's and the launcher's default

    writeIni("[connect]\r\nsrvport=57000\r\n[LOCAL]\r\nLOCALPATH=/srv/pupil/\r\n");
    settings = FirewallServiceSettings::load(home);
    EXPECT_EQ(settings.firewallPort, 57010);
    EXPECT_EQ(settings.dataFolder, "/srv/pupil/");

    writeIni("[LOCAL]\r\nLOCALPATH=daten/\r\n");
    EXPECT_EQ(FirewallServiceSettings::load(home).dataFolder, home / "daten/");
}

TEST_F(FirewallServiceSettingsTest, BlockPortIsCheckedAndAWrongOneLogged)
{
    std::vector<std::string> log;
    const auto record = [&log](const std::string& line) { log.push_back(line); };
    EXPECT_EQ(FirewallServiceSettings::readBlockPort(home, record), "80");
    writeIni("[CONNECT]\r\nBLOCKPORT=3128\r\n");
    EXPECT_EQ(FirewallServiceSettings::readBlockPort(home, record), "3128");
    EXPECT_TRUE(log.empty());
    writeIni("[CONNECT]\r\nBLOCKPORT=80 TO ANY\r\n");
    EXPECT_EQ(FirewallServiceSettings::readBlockPort(home, record), "80");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("\"80 TO ANY\""), std::string::npos);
}

} // namespace
