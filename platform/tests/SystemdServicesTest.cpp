// Services as systemd units below a temporary root: the unit files, their enabling, and what
// systemd itself reads from them (systemd-analyze verify finds the program through the quoting).
#include "platform/SystemdCtrlAltDel.h"
#include "platform/SystemdServiceManager.h"
#include "platform/X11VncService.h"

#include "common/AtomicFile.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace varnel;

namespace {

class SystemdServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("varnel-systemd-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // An executable file at `path`.
    static void makeProgram(const fs::path& path)
    {
        fs::create_directories(path.parent_path());
        writeFileAtomically(path, "#!/bin/sh\nexit 0\n", 0755);
    }

    // What systemd says of a unit file: empty when it accepts it and finds its program.
    static std::string verify(const fs::path& unit)
    {
        QProcess analyze;
        analyze.setProcessChannelMode(QProcess::MergedChannels);
        analyze.start("systemd-analyze", {"verify", QString::fromStdString(unit.string())});
        if (!analyze.waitForFinished(20000))
            return "systemd-analyze did not finish";
        return analyze.exitCode() == 0 ? std::string() : analyze.readAll().toStdString();
    }

    fs::path root;
};

TEST_F(SystemdServicesTest, AServiceIsWrittenAndEnabledBelowTheRoot)
{
    SystemdServiceManager services(root);
    const fs::path folder = root / "opt/Schule A 100% $HOME";
    makeProgram(folder / "VNFireWallService");
    std::string error;
    ASSERT_TRUE(services.createService({"VarnelFirewallService", "VarnelFirewallService",
                                        {(folder / "VNFireWallService").string(), "-a \"b\" $c\\d%"}},
                                       error))
        << error;

    const fs::path unit = root / "etc/systemd/system/VarnelFirewallService.service";
    EXPECT_EQ(services.unitFile("VarnelFirewallService"), unit);
    const std::string text = readWholeFile(unit);
    EXPECT_NE(text.find("ExecStart=\"" + (root / "opt/Schule A 100%% $HOME/VNFireWallService").string()
                        + "\" \"-a \\\"b\\\" $$c\\\\d%%\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("WantedBy=multi-user.target"), std::string::npos);
    const fs::path wanted = root / "etc/systemd/system/multi-user.target.wants/VarnelFirewallService.service";
    ASSERT_TRUE(fs::is_symlink(wanted));
    EXPECT_EQ(fs::read_symlink(wanted), "/etc/systemd/system/VarnelFirewallService.service");
    // systemd reads the quoted path back as the program that exists.
    EXPECT_EQ(verify(unit), "");

    // Defining it again replaces the unit (a PC registered anew from another folder).
    makeProgram(root / "neu/VNFireWallService");
    ASSERT_TRUE(services.createService(
        {"VarnelFirewallService", "VarnelFirewallService", {(root / "neu/VNFireWallService").string()}}, error));
    EXPECT_NE(readWholeFile(unit).find("/neu/VNFireWallService\"\n"), std::string::npos);
}

TEST_F(SystemdServicesTest, DefinitionsAUnitCannotHoldAreRefused)
{
    SystemdServiceManager services(root);
    const ServiceDefinition refused[] = {
        {"../escape", "x", {"/bin/true"}},
        {"", "x", {"/bin/true"}},
        {"-flag", "x", {"/bin/true"}},
        {"Good", "x", {"relative/program"}},
        {"Good", "x", {"/opt/it's/program"}},
        {"Good", "x", {"/opt/\"q\"/program"}},
        {"Good", "x", {}},
        {"Good", "two\nlines", {"/bin/true"}},
        {"Good", "x", {"/bin/true", "arg\nExecStartPre=/bin/evil"}},
    };
    for (const ServiceDefinition& service : refused) {
        std::string error;
        EXPECT_FALSE(services.createService(service, error)) << service.name;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(fs::exists(root / "etc"));
    std::string error;
    EXPECT_FALSE(services.restartService("Good", error)); // nothing runs below a root folder
}

TEST_F(SystemdServicesTest, TheCtrlAltDelLockIsInstalledForGood)
{
    const SystemdCtrlAltDel target(root);
    EXPECT_FALSE(target.isInstalled());
    std::string error;
    ASSERT_TRUE(target.install(error)) << error;
    EXPECT_TRUE(target.isInstalled());
    EXPECT_FALSE(target.isMasked()); // the switch's runtime mask is a separate thing
    EXPECT_EQ(fs::read_symlink(root / "etc/systemd/system/ctrl-alt-del.target"), "/dev/null");
}

TEST_F(SystemdServicesTest, TheVncServiceRunsX11vncWithPortAndPasswordFile)
{
    SystemdServiceManager services(root);
    const fs::path passwordFile = root / "client folder/WinVNC4.passwd";
    X11VncService vnc(services, ":3", passwordFile);

    std::string error;
    EXPECT_TRUE(vnc.apply(5901, true, error)); // not installed: nothing to apply
    EXPECT_FALSE(services.hasService("WinVNC4"));
    ASSERT_TRUE(vnc.install(5901, true, error)) << error;
    EXPECT_TRUE(services.hasService("WinVNC4"));
    const std::string text = readWholeFile(services.unitFile("WinVNC4"));
    EXPECT_NE(text.find("Description=WinVNC4 Server\n"), std::string::npos);
    EXPECT_NE(text.find("ExecStart=\"/usr/bin/x11vnc\" \"-display\" \":3\" \"-auth\" \"guess\" \"-forever\" "
                        "\"-shared\" \"-norc\" \"-rfbport\" \"5901\" \"-passwdfile\" \""
                        + passwordFile.string() + "\"\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(fs::is_symlink(root / "etc/systemd/system/multi-user.target.wants/WinVNC4.service"));

    const std::vector<std::string> open = vnc.definition(5900, false).command;
    EXPECT_EQ(open.back(), "-nopw");
    EXPECT_EQ(std::count(open.begin(), open.end(), "-passwdfile"), 0);
    // Apply redefines, then fails to start anything below a root folder.
    EXPECT_FALSE(vnc.apply(5902, true, error));
    EXPECT_NE(readWholeFile(services.unitFile("WinVNC4")).find("\"5902\""), std::string::npos);

    for (const int port : {0, -1, 65536})
        EXPECT_EQ(vnc.definition(port, true).command[9], "5900") << port;
    for (const auto& [given, used] : {std::pair{":0", ":0"}, {":12.1", ":12.1"}, {"", ":0"},
                                      {"host:0", ":0"}, {":0 -exec x", ":0"}})
        EXPECT_EQ(X11VncService::checkedDisplay(given), used) << given;
}

} // namespace
