// The install dialog's logic with the systemd layer below a temporary root: the firewall service
// only when its program is signed, the x11vnc service with the VNC server's settings, the
// Ctrl+Alt+Del lock and what "VarnelClient.ini" then says.
#include "client/core/DebugLog.h"
#include "client/core/TInstallOptionsLogic.h"
#include "client/core/TMainObject.h"
#include "client/tests/ClientTestSupport.h"
#include "common/AtomicFile.h"
#include "platform/CodeSignature.h"
#include "platform/KeyStore.h"
#include "platform/SecretFile.h"
#include "platform/Systemctl.h"
#include "platform/SystemdCtrlAltDel.h"
#include "platform/SystemdServiceManager.h"
#include "platform/X11VncService.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace varnel;
using namespace varnel::client;
namespace fs = std::filesystem;

namespace {

fs::path pathOf(const QString& path)
{
    return fs::path(path.toStdString());
}

// A pupil PC's program folder with a signed firewall service, its systemd below a root folder.
struct Pc {
    Pc()
        : settings(folder.path())
        , services(pathOf(root.path()))
        , ctrlAltDel(pathOf(root.path()))
        , vnc(services, ":0", pathOf(folder.path()) / TInstallOptionsLogic::VncPasswordFileName)
        , log(settings)
    {
        settings.LoadSettings();
        settings.ISDEBUG = true;
        CodeSignature::generateKeyPair(pathOf(keys.path()) / "school.key", pathOf(keys.path()) / "VarnelSign.pub");
        writeFileAtomically(program(), "#!/bin/sh\nexit 0\n", 0755);
        CodeSignature::signFile(program(), pathOf(keys.path()) / "school.key");
        writeSecretFile(pathOf(folder.path()) / TInstallOptionsLogic::VncPasswordFileName, "geheim\n");
        logic = std::make_unique<TInstallOptionsLogic>(TInstallOptionsLogic::Parts{
            settings, services, vnc, ctrlAltDel, folder.filePath("Registry"), log, pathOf(keys.path()) / "VarnelSign.pub"});
    }

    fs::path program() const { return pathOf(folder.path()) / "VNFireWallService"; }
    fs::path unit(const char* name) const { return services.unitFile(name); }
    std::string unitText(const char* name) const { return test::readFile(unit(name)); }
    std::string ini() const { return test::readFile(pathOf(folder.path()) / "VarnelClient.ini"); }
    std::string debugLog() const { return test::readFile(pathOf(folder.path()) / "execerror.txt"); }

    QTemporaryDir folder;
    QTemporaryDir root;
    QTemporaryDir keys;
    TMainObject settings;
    SystemdServiceManager services;
    SystemdCtrlAltDel ctrlAltDel;
    X11VncService vnc;
    DebugLog log;
    std::unique_ptr<TInstallOptionsLogic> logic;
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

class InstallOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void everythingTickedInstallsServicesAndTheLock();
    void nothingTickedInstallsTheFirewallServiceOnly();
    void anUnsignedFirewallProgramIsNotInstalled_data();
    void anUnsignedFirewallProgramIsNotInstalled();
    void aMissingVncPasswordIsLoggedAndTheServerStaysClosed();
    void aPackagedFirewallServiceIsLeftAsThePackageMadeIt();
    void aUnitWrittenBeforeAFailedStepIsNotedAndTheStepNamed();
};

void InstallOptionsTest::everythingTickedInstallsServicesAndTheLock()
{
    Pc pc;
    auto key = KeyStore(pathOf(pc.folder.filePath("Registry"))).open("HKEY_LOCAL_MACHINE\\SOFTWARE\\REALVNC\\WINVNC4", true);
    key->writeInteger("PortNumber", 5901);
    key->save();

    QVERIFY(pc.logic->installVnc && pc.logic->ctrlAltDelLock); // ticked at first
    // The warning says what happens to the masked systemd target: the package's purge takes it
    // back, nothing is to be done by hand.
    const QString warning = pc.logic->WeiterClick();
    QCOMPARE(warning, install_text::UninstallWarning);
    QVERIFY(warning.contains("\"apt purge varnel-client\" hebt die Maskierung wieder auf"));
    QVERIFY(!warning.contains("systemctl unmask"));
    QVERIFY(!warning.contains(".exe") && !warning.contains("viraved2"));
    pc.logic->FormClose();
    QCOMPARE(pc.logic->installNotice(), QString());

    const std::string firewall = pc.unitText("VarnelFirewallService");
    QVERIFY2(contains(firewall, "ExecStart=\"" + pc.program().string() + "\"\n"), firewall.c_str());
    QVERIFY(contains(firewall, "Description=VarnelFirewallService\n"));
    QVERIFY(fs::is_symlink(pathOf(pc.root.path()) / "etc/systemd/system/multi-user.target.wants/VarnelFirewallService.service"));

    const std::string vnc = pc.unitText("WinVNC4");
    QVERIFY2(contains(vnc, "\"-rfbport\" \"5901\" \"-passwdfile\" \"" + (pathOf(pc.folder.path()) / "WinVNC4.passwd").string() + "\""),
             vnc.c_str());
    QVERIFY(!contains(vnc, "geheim"));
    QVERIFY(fs::is_symlink(pathOf(pc.root.path()) / "etc/systemd/system/multi-user.target.wants/WinVNC4.service"));

    QVERIFY(pc.ctrlAltDel.isInstalled());
    QVERIFY(pc.settings.CtrlAltDel);
    QCOMPARE(pc.ini(), std::string("[VNC]\r\nAutoregister=0\r\nAutostart=0\r\n[CONNECT]\r\nCtrlAltDel=1\r\n"));
    QCOMPARE(pc.debugLog(), std::string("<missing>"));
    // What a purge of the package takes back.
    QCOMPARE(test::readFile(pathOf(pc.folder.path()) / TInstallOptionsLogic::SetupRecordName),
             std::string("unit VarnelFirewallService.service\nunit WinVNC4.service\nmask ctrl-alt-del.target\n"));
}

void InstallOptionsTest::nothingTickedInstallsTheFirewallServiceOnly()
{
    Pc pc;
    pc.settings.CtrlAltDel = true;
    pc.logic->installVnc = false;
    pc.logic->ctrlAltDelLock = false;
    QCOMPARE(pc.logic->WeiterClick(), QString());
    pc.logic->FormClose();
    QVERIFY(fs::exists(pc.unit("VarnelFirewallService")));
    QVERIFY(!fs::exists(pc.unit("WinVNC4")));
    QVERIFY(!pc.ctrlAltDel.isInstalled());
    QVERIFY(!pc.settings.CtrlAltDel);
    QCOMPARE(pc.ini(), std::string("[CONNECT]\r\nCtrlAltDel=0\r\n"));
}

void InstallOptionsTest::anUnsignedFirewallProgramIsNotInstalled_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("changed after signing") << "program";
    QTest::newRow("no signature") << "signature";
    QTest::newRow("key writable by others") << "key";
}

void InstallOptionsTest::anUnsignedFirewallProgramIsNotInstalled()
{
    QFETCH(QString, change);
    Pc pc;
    if (change == "program")
        writeFileAtomically(pc.program(), "#!/bin/sh\nrm -rf /\n", 0755);
    else if (change == "signature")
        fs::remove(CodeSignature::signatureFile(pc.program()));
    else
        ::chmod((pathOf(pc.keys.path()) / "VarnelSign.pub").c_str(), 0666);
    pc.logic->FormClose();
    QVERIFY(!fs::exists(pc.unit("VarnelFirewallService")));
    QVERIFY(contains(pc.debugLog(), " - INSTALL ERROR - VarnelFirewallService - "));
    QCOMPARE(pc.logic->installNotice(), install_text::FirewallNotSigned);
    // The rest of the installation goes on.
    QVERIFY(fs::exists(pc.unit("WinVNC4")));
    QVERIFY(pc.ctrlAltDel.isInstalled());
}

void InstallOptionsTest::aMissingVncPasswordIsLoggedAndTheServerStaysClosed()
{
    Pc pc;
    fs::remove(pathOf(pc.folder.path()) / "WinVNC4.passwd");
    pc.logic->FormClose();
    // x11vnc is told to take the password from the file, so it does not run without one.
    QVERIFY(contains(pc.unitText("WinVNC4"), "\"-passwdfile\""));
    QVERIFY(!contains(pc.unitText("WinVNC4"), "-nopw"));
    QVERIFY(contains(pc.debugLog(), " - INSTALL ERROR - WinVNC4 - "));
}

// On a PC installed from the package the firewall service is the package's unit: the registration
// writes none that would shadow it and tells whether it starts with the system.
void InstallOptionsTest::aPackagedFirewallServiceIsLeftAsThePackageMadeIt()
{
    Pc pc;
    const fs::path packaged = pathOf(pc.root.path()) / "lib/systemd/system/VarnelFirewallService.service";
    fs::create_directories(packaged.parent_path());
    writeFileAtomically(packaged, "[Service]\nExecStart=/usr/lib/varnel/client/VNFireWallService\n"
                                  "[Install]\nWantedBy=multi-user.target\n");
    fs::remove(CodeSignature::signatureFile(pc.program())); // the data folder's copy plays no part
    pc.logic->installVnc = false;
    pc.logic->FormClose();
    QVERIFY(!fs::exists(pc.unit("VarnelFirewallService")));
    QCOMPARE(pc.logic->installNotice(), install_text::FirewallNotEnabled);
    QVERIFY(contains(pc.debugLog(), " - INSTALL ERROR - VarnelFirewallService - "));

    std::string error;
    QVERIFY2(runSystemctl(pathOf(pc.root.path()), {"enable", "VarnelFirewallService.service"}, error), error.c_str());
    pc.logic->FormClose();
    QCOMPARE(pc.logic->installNotice(), QString());
    QVERIFY(!fs::exists(pc.unit("VarnelFirewallService")));
    QVERIFY(!contains(test::readFile(pathOf(pc.folder.path()) / TInstallOptionsLogic::SetupRecordName), "unit"));
}

// A unit file written before enabling it failed is on the system all the same: purge must know it,
// and the person at the dialog learns which steps failed.
void InstallOptionsTest::aUnitWrittenBeforeAFailedStepIsNotedAndTheStepNamed()
{
    Pc pc;
    // A file where systemctl makes the folder of the units that start with the system.
    const fs::path wants = pathOf(pc.root.path()) / "etc/systemd/system/multi-user.target.wants";
    fs::create_directories(wants.parent_path());
    writeFileAtomically(wants, "in the way");
    pc.logic->FormClose();

    QVERIFY(fs::exists(pc.unit("VarnelFirewallService")));
    QVERIFY(fs::exists(pc.unit("WinVNC4")));
    QCOMPARE(test::readFile(pathOf(pc.folder.path()) / TInstallOptionsLogic::SetupRecordName),
             std::string("unit VarnelFirewallService.service\nunit WinVNC4.service\nmask ctrl-alt-del.target\n"));
    const QStringList failed = pc.logic->failedSteps();
    QCOMPARE(failed.size(), 2);
    QVERIFY2(failed[0].startsWith(install_text::FirewallStep + ": "), qPrintable(failed.join('\n')));
    QVERIFY2(failed[1].startsWith(install_text::VncStep + ": "), qPrintable(failed.join('\n')));
    QVERIFY(contains(pc.debugLog(), " - INSTALL ERROR - WinVNC4 - "));

    // Everything done: nothing to name.
    fs::remove(wants);
    pc.logic->FormClose();
    QCOMPARE(pc.logic->failedSteps(), QStringList());
}

QTEST_GUILESS_MAIN(InstallOptionsTest)
#include "InstallOptionsTest.moc"
