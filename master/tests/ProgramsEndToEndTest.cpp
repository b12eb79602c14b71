// End to end: the real agent program on a private Xvfb, signed in to a master made of the real
// command server and stream intake. The administrator asks the PC for its programs: the agent
// scans a temporary profiles folder, the master stores "<room>.prg" and the PRGTREE row, and the
// viewer shows the rows and icons. Then the teacher lists the programs running on the PC (real
// processes started from known files), names them by the room's tree and ends exactly one. A
// profile whose start menu holds a program the PC does not have shows that program on the PC's
// row of the console and beside the program in the profile editor, until a later profile is
// without it.
#include "TestDatabases.h"

#include "master/core/TMainObject.h"
#include "master/core/admin/TRegApplicationLogic.h"
#include "master/core/admin/TRegClientsLogic.h"
#include "master/core/admin/TRouleDlgLogic.h"
#include "master/core/admin/TZEMADODBGridLogic.h"
#include "master/core/console/TActiveConnectLogic.h"
#include "master/core/screens/TRunningAppsLogic.h"
#include "master/core/server/ImageIntake.h"
#include "master/core/server/MasterCommandServer.h"
#include "master/core/server/ProgramTreeFile.h"
#include "master/core/server/ProgramTreeRequest.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/ProgramTreeFiles.h"
#include "master/tests/support/RealAgent.h"
#include "master/tests/support/Seed.h"
#include "platform/testing/XvfbServer.h"

#include "common/AtomicFile.h"
#include "common/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace varnel;
using namespace varnel::master;
namespace fs = std::filesystem;

namespace {

constexpr int basePort = 48400;
constexpr int menuBasePort = 45400;
const QString clientGuid = QStringLiteral("{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E4}");
const QString room = QStringLiteral("Raum 1");

void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

void shortcut(const fs::path& file, const std::string& exec, const std::string& icon = {})
{
    write(file, "[Desktop Entry]\nType=Application\nName=" + file.stem().string() + "\nExec=" + exec + "\n"
                    + (icon.empty() ? std::string() : "Icon=" + icon + "\n"));
}

const TreeNode* child(const std::vector<TreeNode>& rows, const std::string& name)
{
    for (const auto& row : rows)
        if (row.value(0) == name)
            return &row;
    return nullptr;
}

// Starts `program` for 60 seconds as the user "nobody"; setpriv becomes the program itself.
void startAsNobody(QProcess& process, const std::string& program)
{
    process.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                               QStringLiteral("--clear-groups"), QString::fromStdString(program),
                                               QStringLiteral("60")});
}

// True once the process runs as "nobody" a program other than setpriv.
bool runsAsNobody(const QProcess& process)
{
    const std::string proc = "/proc/" + std::to_string(process.processId());
    std::error_code error;
    const fs::path program = fs::read_symlink(proc + "/exe", error);
    struct stat status {};
    return !error && program.filename() != "setpriv" && ::stat(proc.c_str(), &status) == 0 && status.st_uid == 65534;
}

} // namespace

class ProgramsEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void administratorReadsTheProgramsAndTeacherEndsOne();
    void consoleSaysWhichProgramsThePcCannotOffer();
};

void ProgramsEndToEndTest::administratorReadsTheProgramsAndTeacherEndsOne()
{
    testing::XvfbServer display(800, 600);
    // The profiles folder is what the agent derives from its user's desktop folder: /tmp/<name>.
    QTemporaryDir profilesDir(QDir::tempPath() + QStringLiteral("/varnel-profiles-XXXXXX"));
    QTemporaryDir toolsDir, masterHome, clientHome;
    const fs::path profiles = profilesDir.path().toStdString(), tools = toolsDir.path().toStdString();
    fs::create_directories(tools / "bin");
    for (const char* program : {"notepad", "pad"})
        fs::copy_file("/bin/sleep", tools / "bin" / program);
    const fs::path icon = tools / "share/icons/hicolor/16x16/apps/editor-icon.png";
    fs::create_directories(icon.parent_path());
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(QString::fromStdString(icon.string())));
    shortcut(profiles / "pupil/Desktop/Editor.desktop", "notepad %F", "editor-icon");
    shortcut(profiles / "pupil/Desktop/Pad.desktop", "pad");
    write(profiles / "pupil/Desktop/broken.desktop", "no entry\n");
    write(profiles / "pupil/Documents/desktop.ini", "[.ShellClassInfo]\n");
    fs::create_directory_symlink("..", profiles / "pupil/Desktop/loop");
    shortcut(profiles / "bob/Desktop/Editor.desktop", "notepad", "editor-icon");
    shortcut(profiles / "anna.schule/Desktop/Hidden.desktop", "notepad", "editor-icon");
    // Installed for everyone: the system's application folder of the agent's XDG_DATA_DIRS.
    shortcut(tools / "share/applications/Rechner.desktop", "pad");
    const std::string notepad = fs::canonical(tools / "bin/notepad").string();
    const std::string pad = fs::canonical(tools / "bin/pad").string();

    test::ScriptedPrompt prompt;
    TMainObject main(masterHome.path(), prompt);
    main.LoadSettings();
    main.BasePort = basePort;
    main.ImageRep = 0;
    main.SetScreenshotTimer();
    main.OpenDatabase();
    main.SignedInUser.USR_IDENT = main.AdminIdent;
    main.SignedInUser.USR_LOGINNAME = QStringLiteral("CHEF");
    main.DataDir = masterHome.filePath(QStringLiteral("Daten/"));
    test::seed::client(main.Connection(), clientGuid, "PC01", room);
    MasterCommandServer commandServer(main);
    commandServer.listen(quint16(basePort), QHostAddress("127.0.0.1"));
    ImageIntake intake(main);
    QVERIFY(intake.start(QHostAddress("127.0.0.1"), quint16(basePort + 4)));

    QFile ini(clientHome.filePath("VarnelClient.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[CONNECT]\r\nSrvAddress=127.0.0.1\r\nSrvPort=%1\r\nRegister=1\r\n[ROOM]\r\nRoomSign=%3\r\n"
                             "[IDENT]\r\nClientSign=PC01\r\nClientGUID=%2\r\n[DEBUG]\r\nISDEBUG=1\r\n")
                  .arg(basePort).arg(clientGuid, room).toUtf8());
    ini.close();
    QProcess agent;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(display.name()));
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("VARNEL_PUPIL_USER");
    environment.insert("HOME", QString::fromStdString((profiles / "pupil").string()));
    environment.insert("PATH", QString::fromStdString((tools / "bin").string()) + ":/usr/bin:/bin");
    environment.insert("XDG_DATA_DIRS", QString::fromStdString((tools / "share").string()));
    agent.setProcessEnvironment(environment);
    agent.setProcessChannelMode(QProcess::ForwardedChannels);
    agent.start(VARNEL_CLIENT_EXE, {"--home", clientHome.path()});
    QVERIFY(agent.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(main.Connection().scalar("SELECT COUNT(*) FROM CONNECTED WHERE CON_USERSIGN = 'PC01'").toInt() == 1, 15000);

    // "Programme" for the PC: the progress window follows the PC until it is done.
    admin::TZEMADODBGridLogic grid;
    admin::TRegClientsLogic clients(main, grid);
    const int row = clients.RefreshClients(clientGuid);
    QSignalSpy status(&clients, &admin::TRegClientsLogic::progressStatus);
    QSignalSpy closed(&clients, &admin::TRegClientsLogic::progressClosed);
    clients.RequestProgramTree(row);
    QTRY_VERIFY_WITH_TIMEOUT(!closed.isEmpty(), 30000);
    QStringList texts;
    for (const auto& signal : status)
        texts << signal[0].toString();
    QVERIFY2(texts.contains(CollectingStatusText) && texts.last() == ReadyStatusText, qPrintable(texts.join('|')));
    QVERIFY(prompt.informations.isEmpty());

    // Stored as "<room>.prg" and as the room's PRGTREE row.
    QFile stored(ProgramTreeFile::path(main.DataBaseDir, room));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray bytes = stored.readAll();
    QCOMPARE(main.Connection().scalar("SELECT TRE_TREE FROM PRGTREE WHERE TRE_ROOM = ?", {room}).toByteArray(), bytes);

    // The viewer: the profiles with their shortcuts, the targets resolved, the icons.
    admin::TRegApplicationLogic viewer(main);
    viewer.load(room);
    const TreeList& tree = viewer.programTree().tree;
    QCOMPARE(tree.rows.size(), std::size_t(3)); // bob, pupil (anna.schule has a dot), the common profile
    QCOMPARE(tree.rows[2].value(0), std::string("All Users"));
    const TreeNode* rechner = child(tree.rows[2].children, "Rechner");
    QVERIFY(rechner);
    QCOMPARE(rechner->value(1), pad);
    QCOMPARE(rechner->value(2), (tools / "share/applications/Rechner.desktop").string());
    QCOMPARE(rechner->imageIndex, 2); // the generic program icon
    const TreeNode* desktop = child(child(tree.rows, "pupil")->children, "Desktop");
    QVERIFY(desktop && !child(child(tree.rows, "pupil")->children, "Documents"));
    QCOMPARE(desktop->children.size(), std::size_t(3)); // Editor, Pad, broken; no loop
    QCOMPARE(child(desktop->children, "Editor")->value(1), notepad);
    QCOMPARE(child(desktop->children, "Editor")->imageIndex, 1);
    QCOMPARE(child(desktop->children, "Pad")->value(1), pad);
    // Entries without an icon of their own show a program, not a folder.
    QCOMPARE(child(desktop->children, "Pad")->imageIndex, 2);
    QCOMPARE(child(desktop->children, "broken")->value(1), std::string());
    QCOMPARE(child(desktop->children, "broken")->imageIndex, 2);
    QCOMPARE(desktop->imageIndex, 0);
    QCOMPARE(viewer.programTree().icons.size(), 3);
    QVERIFY(viewer.programTree().icons[2] != viewer.programTree().icons[0]);
    QImage green;
    QVERIFY(green.loadFromData(viewer.programTree().icons[1], "ICO"));
    QCOMPARE(green.size(), QSize(16, 16));
    QCOMPARE(green.pixelColor(8, 8), QColor(Qt::green));

    // Running applications are those of the pupil's session: the PC's agent now serves "nobody",
    // whose programs these are (root's and other users' processes are never listed).
    agent.terminate();
    QVERIFY(agent.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(main.Connection().scalar("SELECT COUNT(*) FROM CONNECTED WHERE CON_USERSIGN = 'PC01'").toInt() == 0, 15000);
    environment.insert("VARNEL_PUPIL_USER", "nobody");
    agent.setProcessEnvironment(environment);
    agent.start(VARNEL_CLIENT_EXE, {"--home", clientHome.path()});
    QVERIFY(agent.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(main.Connection().scalar("SELECT COUNT(*) FROM CONNECTED WHERE CON_USERSIGN = 'PC01'").toInt() == 1, 15000);
    QVERIFY(QFile::setPermissions(toolsDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                       | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    // Two editors and the program whose name lies within the editor's.
    QProcess first, second, other;
    for (QProcess* process : {&first, &second})
        startAsNobody(*process, notepad);
    startAsNobody(other, pad);
    QProcess unlisted; // a program of the pupil's that no desktop entry of the room starts
    startAsNobody(unlisted, "/bin/sleep");
    QVERIFY(first.waitForStarted() && second.waitForStarted() && other.waitForStarted() && unlisted.waitForStarted());
    // setpriv takes nobody's rights and becomes the program a moment after it started.
    for (QProcess* process : {&first, &second, &other, &unlisted})
        QTRY_VERIFY_WITH_TIMEOUT(runsAsNobody(*process), 30000);
    TRunningAppsLogic running(main);
    QSignalSpy opened(&running, &TRunningAppsLogic::opened);
    running.OpenRunningApps(QStringLiteral("127.0.0.1"), room, room + QStringLiteral(" / PC01"));
    QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty(), 10000);
    QStringList names;
    for (const auto& app : running.rows())
        names << app.name;
    QCOMPARE(names, (QStringList{"Editor", "Editor", "Pad"}));
    QCOMPARE(running.rows()[0].image, 1);
    running.setShowAll(true);
    QVERIFY(running.rows().size() > 3);

    // Ending the first editor ends exactly that process.
    running.setShowAll(false);
    QSignalSpy refreshed(&running, &TRunningAppsLogic::rowsChanged);
    QProcess& older = first.processId() < second.processId() ? first : second;
    QProcess& younger = &older == &first ? second : first;
    running.Kill(0);
    QTRY_VERIFY_WITH_TIMEOUT(!refreshed.isEmpty(), 15000);
    QTRY_VERIFY(older.state() == QProcess::NotRunning);
    QVERIFY(younger.state() == QProcess::Running && other.state() == QProcess::Running);
    names.clear();
    for (const auto& app : running.rows())
        names << app.name;
    QCOMPARE(names, (QStringList{"Editor", "Pad"}));
    QVERIFY(prompt.informations.isEmpty());

    for (QProcess* process : {&younger, &other, &unlisted}) {
        process->kill();
        process->waitForFinished();
    }
    agent.terminate();
    QVERIFY(agent.waitForFinished(10000));
}

void ProgramsEndToEndTest::consoleSaysWhichProgramsThePcCannotOffer()
{
    testing::XvfbServer display(800, 600);
    QTemporaryDir clientHome;
    test::MasterFixture master(nullptr);
    master.useDataFolder();
    TMainObject& main = master.main;
    main.BasePort = menuBasePort;
    const QString session = QStringLiteral("{7D3E9A21-5B8C-4F60-9E2D-A41C6B0F8357}");
    main.SignedInUser.USR_IDENT = session;
    const QString profileIdent = QStringLiteral("{2A1B2C3D-4E5F-4061-8273-94A5B6C7D8E4}");
    test::seed::profile(main.Connection(), profileIdent, QStringLiteral("Klasse 7a"), session);
    test::seed::client(main.Connection(), clientGuid, QStringLiteral("PC01"), room);
    test::seed::member(main.Connection(), profileIdent, clientGuid);
    // Chosen on another PC, where a pupil had it on the desktop; no PC here has it. Its name
    // holds a keyword of the command port and an umlaut.
    const QString missing = QStringLiteral("Übungs-LOGIN");
    const QString link = QStringLiteral("/home/schueler1/Desktop/%1.desktop").arg(missing);
    test::seed::program(main.Connection(), QStringLiteral("{3A1B2C3D-4E5F-4061-8273-94A5B6C7D8E4}"), profileIdent, link);
    // The room's program tree names the program as that PC's desktop did; the path finds it.
    const QString caption = QStringLiteral("Übung Anmeldung");
    TreeList tree = test::shortcutTree("schueler1", {{"x", "/usr/bin/true", 0}});
    TreeNode& entry = tree.rows[0].children[0].children[0];
    entry.setValue(0, utf8ToCp1252(caption.toStdString()));
    entry.setValue(2, utf8ToCp1252(link.toStdString()));
    main.Connection().execute(QStringLiteral("UPDATE ROULES SET ROL_INDEX_GROUP = ? WHERE ROL_IDENT = ?"), {room, profileIdent});
    QVERIFY(QDir().mkpath(main.DataBaseDir));
    writeFileAtomically(QFile::encodeName(ProgramTreeFile::path(main.DataBaseDir, room)).toStdString(),
                        test::programTreeBytes(tree, 1));
    MasterCommandServer commandServer(main);
    commandServer.listen(quint16(menuBasePort), QHostAddress("127.0.0.1"));
    TActiveConnectLogic console(main);
    admin::TZEMADODBGridLogic grid;
    admin::TRouleDlgLogic editor(main, grid);
    QVERIFY(main.Roules().Load(profileIdent));
    editor.open(2, profileIdent);
    QSignalSpy editorFollows(&editor, &admin::TRouleDlgLogic::programsChanged);

    test::RealAgent agent(clientHome.path(), display.name(), menuBasePort, clientGuid);
    QVERIFY(agent.start());
    console.LoadProfiles();
    QTRY_VERIFY_WITH_TIMEOUT(!console.nodes().empty() && console.nodes()[0].online, 15000);
    QCOMPARE(console.programs().size(), 1);
    QCOMPARE(console.programs()[0].displayName, caption);
    QCOMPARE(editor.programs()[0].caption, caption);

    // The profile's start menu: the PC builds it without the program and says so.
    console.setChecked(Restriction::ReplaceStartMenu, true);
    console.ApplyToClient(0);
    // The PC has no entry to name it by and names it by the file; the row and the editor name
    // it as the desktops of the profile's room do.
    QTRY_COMPARE_WITH_TIMEOUT(console.nodes()[0].missingPrograms, QStringList{caption}, 10000);
    QCOMPARE(TActiveConnectLogic::MissingProgramsHint(console.nodes()[0]), QStringLiteral("Nicht verfügbar: Übung Anmeldung"));
    QCOMPARE(main.MissingPrograms.of(clientGuid), QStringList{missing});
    QVERIFY(!editorFollows.isEmpty());
    QCOMPARE(editor.programs().size(), 1);
    QCOMPARE(editor.missingHint(editor.programs()[0]), QStringLiteral("fehlt auf PC01"));

    // A later profile without the program: the report is gone.
    main.Connection().execute(QStringLiteral("DELETE FROM MENUAPP"));
    console.LoadPrograms();
    console.ApplyToClient(0);
    QTRY_VERIFY_WITH_TIMEOUT(console.nodes()[0].missingPrograms.isEmpty(), 10000);
    QCOMPARE(editor.missingHint(editor.programs()[0]), QString());
    QVERIFY(agent.stop());
}

QTEST_MAIN(ProgramsEndToEndTest)
#include "ProgramsEndToEndTest.moc"
