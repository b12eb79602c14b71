// The launcher program against the master's FTP server on loopback (and against a scripted
// hostile server): files brought up to date, the signed client started exactly once, an altered
// client refused, a broken transfer keeping the old file, a hostile listing kept in its folder.
#include "launcher/TMainObject.h"
#include "master/core/ftp/FtpLog.h"
#include "master/core/ftp/FtpServer.h"

#include "common/AtomicFile.h"
#include "platform/CodeSignature.h"
#include "platform/SecretFile.h"
#include "platform/testing/SystemTestUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace varnel;
using namespace varnel::launcher;
using namespace varnel::master;

namespace {

// Addresses of this process's own, so test runs in several checkouts at once never meet.
const QString MasterHost = QStringLiteral("127.0.0.%1").arg(10 + 2 * (::getpid() % 120));
constexpr int MasterBasePort = 45200; // FTP on 45203, FTP data from 45202
const QString HostileHost = QStringLiteral("127.0.0.%1").arg(11 + 2 * (::getpid() % 120));
constexpr int HostileBasePort = 45220;
constexpr int DeadBasePort = 45240; // nothing listens on 45243

std::filesystem::path native(const QString& path) { return QFile::encodeName(path).toStdString(); }

void write(const QString& path, const QByteArray& bytes, unsigned mode = 0644)
{
    writeFileAtomically(native(path), bytes.toStdString(), mode);
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class LauncherTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void updatesFilesAndStartsTheSignedClient();
    void refusesAnAlteredClient();
    void startsTheNewerOfTheSignedAndTheLaunchersClient_data();
    void startsTheNewerOfTheSignedAndTheLaunchersClient();
    void startsAnUnregisteredClientAtOnce();
    void startsTheClientWhenTheMasterIsUnreachable();
    void brokenTransferKeepsTheOldFile();
    void failedTransferIsLoggedWithItsOwnReason_data();
    void failedTransferIsLoggedWithItsOwnReason();
    void anFtpLogInUploadNeverReplacesTheLog();
    void aStateFileInUploadNeverReplacesThePcsOwn();
    void aKeyFileOthersCouldHaveWrittenIsRefused_data();
    void aKeyFileOthersCouldHaveWrittenIsRefused();
    void hostileListingWritesNothingOutside();
    void aNameThePcCannotStoreIsSkippedAndTheRestArrives();
    void aListingLineThatCannotBeReadIsSkipped();
    void theOldAgentStaysUntilItsSuccessorIsWhole();
    void runsOnlyTheAgentItChecked_data();
    void runsOnlyTheAgentItChecked();
    void becomesTheClientWithItsEnvironment();

private:
    QString path(const QString& name) const { return m_root->filePath(name); }
    QString data(const QString& name) const { return path(QStringLiteral("data/") + name); }
    QString client(const QString& tag) const
    {
        return QStringLiteral("#!/bin/sh\necho \"%1 $*\" >> \"%2\"\n").arg(tag, path(QStringLiteral("started.txt")));
    }
    // A client whose file carries a version stamp, as a built agent does.
    QByteArray stampedClient(const QString& tag, const QString& version) const
    {
        QByteArray bytes = client(tag).toUtf8() + "exit 0\n# ";
        if (!version.isEmpty())
            bytes += "VarnelVersion=" + version.toUtf8() + '\0';
        return bytes;
    }
    void writeClientIni(const QString& host, int basePort, bool registered, const QString& dataFolder = {});
    void startMaster();
    void startHostile(const QJsonObject& config);
    // Runs VarnelStart to its end, then waits for the client it started.
    QStringList runLauncher();
    QStringList logLines() const;

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<FtpLog> m_masterLog;
    std::unique_ptr<FtpServer> m_master;
    std::unique_ptr<QProcess> m_hostile;
};

void LauncherTest::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QDir root(m_root->path());
    root.mkpath(QStringLiteral("home"));
    root.mkpath(QStringLiteral("Upload/tools"));
    root.mkpath(QStringLiteral("data"));
    CodeSignature::generateKeyPair(native(path("school.key")), native(path("home/VarnelSign.pub")));
    writeSecretFile(native(path("home/VarnelStart.ftp")), "[FTP]\r\nUser=schule\r\nPassword=Geheim!\r\n");
    write(path("home/VarnelClient"), client("launcher").toUtf8(), 0755);
    writeClientIni(MasterHost, MasterBasePort, true);
}

void LauncherTest::cleanup()
{
    m_master.reset();
    m_masterLog.reset();
    if (m_hostile) {
        m_hostile->kill();
        m_hostile->waitForFinished();
        m_hostile.reset();
    }
    m_root.reset();
}

void LauncherTest::writeClientIni(const QString& host, int basePort, bool registered, const QString& dataFolder)
{
    write(path("home/VarnelClient.ini"),
          QStringLiteral("[CONNECT]\r\nSrvAddress=%1\r\nSrvPort=%2\r\nRegister=%3\r\n[IDENT]\r\nClientSign=PC01\r\n"
                         "[LOCAL]\r\nLOCALPATH=%4/\r\n")
              .arg(host)
              .arg(basePort)
              .arg(registered ? 1 : 0)
              .arg(dataFolder.isEmpty() ? path("data") : dataFolder)
              .toUtf8());
}

void LauncherTest::startMaster()
{
    FtpServerSettings settings;
    settings.homeFolder = path("Upload");
    settings.listenAddress = QHostAddress(MasterHost);
    settings.port = MasterBasePort + 3;
    settings.dataPort = MasterBasePort + 2;
    settings.userName = QStringLiteral("schule");
    settings.password = QStringLiteral("Geheim!");
    m_masterLog = std::make_unique<FtpLog>(path("MasterFTPLog.txt"));
    m_master = std::make_unique<FtpServer>(settings, *m_masterLog);
    QVERIFY(m_master->start());
}

void LauncherTest::startHostile(const QJsonObject& config)
{
    write(path("hostile.json"), QJsonDocument(config).toJson());
    m_hostile = std::make_unique<QProcess>();
    m_hostile->start(QStringLiteral("python3"), {QStringLiteral(HOSTILE_FTP_SCRIPT), HostileHost,
                                                  QString::number(HostileBasePort + 3), path("hostile.json")});
    QTRY_VERIFY_WITH_TIMEOUT(m_hostile->canReadLine(), 10000);
    writeClientIni(HostileHost, HostileBasePort, true);
}

QStringList LauncherTest::runLauncher()
{
    QProcess launcher;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    launcher.setProcessEnvironment(environment);
    launcher.setProcessChannelMode(QProcess::ForwardedChannels);
    launcher.start(QStringLiteral(VARNEL_START_PROGRAM), {QStringLiteral("--home"), path("home")});
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(launcher.state() == QProcess::NotRunning, 30000);
        QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path("started.txt")), 30000);
        QTest::qWait(300); // a second start would show by now
    }();
    return QString::fromUtf8(read(path("started.txt"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList LauncherTest::logLines() const
{
    return QString::fromUtf8(read(data("FTPLog.txt"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

void LauncherTest::updatesFilesAndStartsTheSignedClient()
{
    write(path("Upload/VarnelClient"), client("server").toUtf8());
    CodeSignature::signFile(native(path("Upload/VarnelClient")), native(path("school.key")));
    write(path("Upload/config.txt"), "new config");
    write(path("Upload/tools/tool.txt"), "in a subfolder");
    write(data("config.txt"), "old config");
    write(data("VarnelClient"), client("old").toUtf8(), 0755);
    startMaster();

    QCOMPARE(runLauncher(), QStringList{"server --home " + path("data")});
    QCOMPARE(read(data("config.txt")), QByteArray("new config"));
    QVERIFY(!QFileInfo::exists(data("tools")));
    QCOMPARE(read(data("VarnelClient.ini")), read(path("home/VarnelClient.ini")));
    QCOMPARE(QDir(path("data")).entryList({"*.part"}, QDir::Files), QStringList());

    const QStringList log = logLines();
    QVERIFY(log[0].startsWith("start : "));
    QCOMPARE(log[1], QString(57, '-'));
    const QStringList inOrder = {"Status Message : - Connected.",
                                 "Status Message: contact established",
                                 "Status Message: want to change directory",
                                 "Status Message: change directory succeded",
                                 "Status Message: want to read directory",
                                 "Status Message: directory reading succeded",
                                 "Status Message: change and read directory succeded",
                                 "Status Message: start do download",
                                 "Status Message: start do download - connected = true",
                                 "Download New File Name: VarnelClient",
                                 "Download New File: executing",
                                 "Download New File Name: VarnelClient.sig",
                                 "Download New File Name: config.txt",
                                 "Status Message : - Disconnecting."};
    qsizetype at = 0;
    for (const QString& line : inOrder) {
        at = log.indexOf(line, at);
        QVERIFY2(at >= 0, qPrintable("missing in order: " + line + "\n" + log.join('\n')));
    }
    QVERIFY(!log.join('\n').contains("Geheim!"));
    QVERIFY(!log.join('\n').contains("tool.txt"));
}

void LauncherTest::refusesAnAlteredClient()
{
    write(path("Upload/VarnelClient"), client("server").toUtf8());
    CodeSignature::signFile(native(path("Upload/VarnelClient")), native(path("school.key")));
    write(path("Upload/VarnelClient"), client("altered").toUtf8());
    startMaster();

    QCOMPARE(runLauncher(), QStringList{"launcher --home " + path("data")});
    QCOMPARE(read(data("VarnelClient")), client("launcher").toUtf8());
    QVERIFY(logLines().join('\n').contains("Code signature refused: "));
}

// The school's signed agent from the master runs unless the launcher's own (the packaged) agent
// is newer: an upgraded package takes over, a newer signed agent still reaches the PC.
void LauncherTest::startsTheNewerOfTheSignedAndTheLaunchersClient_data()
{
    QTest::addColumn<QString>("signedVersion");
    QTest::addColumn<QString>("launcherVersion");
    QTest::addColumn<QString>("started");
    QTest::newRow("package upgraded") << "1.0" << "1.1" << "launcher";
    QTest::newRow("newer agent signed") << "1.2" << "1.1" << "server";
    QTest::newRow("the same version") << "1.1" << "1.1" << "server";
    QTest::newRow("signed without a stamp") << "" << "1.0" << "launcher";
}

void LauncherTest::startsTheNewerOfTheSignedAndTheLaunchersClient()
{
    QFETCH(QString, signedVersion);
    QFETCH(QString, launcherVersion);
    QFETCH(QString, started);
    write(path("home/VarnelClient"), stampedClient("launcher", launcherVersion), 0755);
    write(path("Upload/VarnelClient"), stampedClient("server", signedVersion));
    CodeSignature::signFile(native(path("Upload/VarnelClient")), native(path("school.key")));
    startMaster();

    QCOMPARE(runLauncher(), QStringList{started + " --home " + path("data")});
    const QString log = logLines().join('\n');
    QCOMPARE(log.contains("is older than the launcher's copy"), started == "launcher");
    QVERIFY(!log.contains("Code signature refused"));
}

void LauncherTest::startsAnUnregisteredClientAtOnce()
{
    writeClientIni(MasterHost, MasterBasePort, false);
    startMaster();
    QCOMPARE(runLauncher(), QStringList{"launcher --home " + path("data")});
    QVERIFY(!read(path("MasterFTPLog.txt")).contains("Connect"));
    QCOMPARE(logLines().size(), 2 + 1); // the two opening lines and the refused signature
}

void LauncherTest::startsTheClientWhenTheMasterIsUnreachable()
{
    writeClientIni(MasterHost, DeadBasePort, true);
    write(data("VarnelClient"), client("kept").toUtf8(), 0755);
    CodeSignature::signFile(native(data("VarnelClient")), native(path("school.key")));

    QCOMPARE(runLauncher(), QStringList{"kept --home " + path("data")});
    const QString log = logLines().join('\n');
    QVERIFY2(log.contains("Exception try connect : "), qPrintable(log));
    QVERIFY2(log.contains(" on Port 45243 at address " + MasterHost), qPrintable(log));
    QVERIFY(!log.contains("start do download"));
}

void LauncherTest::brokenTransferKeepsTheOldFile()
{
    write(data("b.txt"), "old b");
    write(data("c.txt"), "old c");
    startHostile(QJsonObject{
        {"listing", QJsonArray{"-rw-r--r-- 1 u g 5 Dec 17 03:20 a.txt", "-rw-r--r-- 1 u g 5000 Dec 17 03:20 b.txt",
                               "-rw-r--r-- 1 u g 5 Dec 17 03:20 c.txt"}},
        {"files", QJsonObject{{"a.txt", "new a"}, {"b.txt", QString(5000, 'b')}, {"c.txt", "new c"}}},
        {"broken", QJsonArray{"b.txt"}}});

    QCOMPARE(runLauncher(), QStringList{"launcher --home " + path("data")});
    QCOMPARE(read(data("a.txt")), QByteArray("new a"));
    QCOMPARE(read(data("b.txt")), QByteArray("old b"));
    QCOMPARE(read(data("c.txt")), QByteArray("old c"));
    QVERIFY(!QFileInfo::exists(data("b.txt.part")));
    const QStringList log = logLines();
    const qsizetype failure = log.indexOf(QRegularExpression("^Download File exception: .+"));
    QVERIFY2(failure > 0, qPrintable(log.join('\n')));
    QVERIFY(!log.mid(failure).join('\n').contains("c.txt"));
}

void LauncherTest::failedTransferIsLoggedWithItsOwnReason_data()
{
    QTest::addColumn<QJsonObject>("files");
    QTest::addColumn<QJsonArray>("broken");
    QTest::addColumn<int>("result");
    QTest::newRow("missing on the server") << QJsonObject{{"a.txt", "new a"}} << QJsonArray{} << int(CURLE_REMOTE_FILE_NOT_FOUND);
    QTest::newRow("cut off") << QJsonObject{{"a.txt", "new a"}, {"b.txt", QString(5000, 'b')}} << QJsonArray{"b.txt"}
                             << int(CURLE_PARTIAL_FILE);
}

void LauncherTest::failedTransferIsLoggedWithItsOwnReason()
{
    QFETCH(QJsonObject, files);
    QFETCH(QJsonArray, broken);
    QFETCH(int, result);
    startHostile(QJsonObject{
        {"listing", QJsonArray{"-rw-r--r-- 1 u g 5 Dec 17 03:20 a.txt", "-rw-r--r-- 1 u g 5000 Dec 17 03:20 b.txt"}},
        {"files", files},
        {"broken", broken}});

    QCOMPARE(runLauncher().size(), 1);
    QCOMPARE(read(data("a.txt")), QByteArray("new a"));
    const QStringList log = logLines();
    const QString reason = QString::fromUtf8(curl_easy_strerror(CURLcode(result)));
    QVERIFY2(log.contains("Download File exception: " + reason), qPrintable(log.join('\n')));
}

void LauncherTest::anFtpLogInUploadNeverReplacesTheLog()
{
    write(path("Upload/FTPLog.txt"), "served log");
    write(path("Upload/ftplog.TXT"), "served log");
    write(path("Upload/config.txt"), "new config");
    startMaster();

    QCOMPARE(runLauncher(), QStringList{"launcher --home " + path("data")});
    QCOMPARE(read(data("config.txt")), QByteArray("new config"));
    const QStringList log = logLines();
    QVERIFY(log[0].startsWith("start : "));
    for (const char* name : {"FTPLog.txt", "ftplog.TXT"})
        QVERIFY2(log.contains(QStringLiteral("Download File skipped, protected file: ") + name), qPrintable(log.join('\n')));
    QVERIFY(log.contains("Status Message : - Disconnecting."));
    QVERIFY(!log.join('\n').contains("served log"));
    QCOMPARE(QDir(path("data")).entryList({"*.part"}, QDir::Files), QStringList());
}

// The PC's own state, secrets and trust stay its own, whatever "Upload" holds and however it
// spells the names; everything else still arrives.
void LauncherTest::aStateFileInUploadNeverReplacesThePcsOwn()
{
    const QStringList pcFiles = {"WinVNC4.passwd",    "VarnelSetup.list", "PktGuard.policy", "PktGuard.active",
                                 "restrict.dat",      "default.dat",      "workstation-lock.state",
                                 "VarnelRestore.ini", "execerror.txt",    "NoFile.txt",       "LessonResults.pending",
                                 "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}.dat"};
    for (const QString& name : pcFiles) {
        write(data(name), "the PC's own");
        write(path("Upload/") + name, "from Upload");
    }
    // Another spelling of the same files on a system that ignores case.
    write(path("Upload/VARNELSETUP.LIST"), "from Upload");
    write(path("Upload/Default.DAT"), "from Upload");
    write(path("Upload/{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}.DAT"), "from Upload");
    write(path("Upload/config.txt"), "new config");
    startMaster();

    QCOMPARE(runLauncher(), QStringList{"launcher --home " + path("data")});
    QCOMPARE(read(data("config.txt")), QByteArray("new config"));
    const QStringList log = logLines();
    for (const QString& name : pcFiles) {
        QVERIFY2(read(data(name)) == "the PC's own", qPrintable(name));
        QVERIFY2(log.contains("Download File skipped, protected file: " + name), qPrintable(name + "\n" + log.join('\n')));
    }
    QVERIFY(log.contains("Download File skipped, protected file: VARNELSETUP.LIST"));
    QCOMPARE(QDir(path("data")).entryList({"*.part"}, QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(QDir(path("data")).entryList({"*.LIST", "*.DAT"}, QDir::Files | QDir::CaseSensitive), QStringList());
}

// The school's key decides which agent runs: one that someone besides root could have written is
// refused, the agent it vouches for does not run, and the key is left as it was found, so the
// next start refuses it again until the administrator puts it anew.
void LauncherTest::aKeyFileOthersCouldHaveWrittenIsRefused_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    QTest::newRow("writable by others") << "0666" << "must not be writable by group or others";
    QTest::newRow("writable by the group") << "0664" << "must not be writable by group or others";
    QTest::newRow("owned by another user") << "owner" << "must belong to user 0";
    QTest::newRow("a link") << "link" << "is a link";
}

void LauncherTest::aKeyFileOthersCouldHaveWrittenIsRefused()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    const QString key = path("home/VarnelSign.pub");
    if (change == "owner") {
        QCOMPARE(::chown(QFile::encodeName(key).constData(), 65534, 65534), 0);
    } else if (change == "link") {
        QVERIFY(QFile::rename(key, path("elsewhere.pub")));
        QVERIFY(QFile::link(path("elsewhere.pub"), key));
    } else {
        QCOMPARE(::chmod(QFile::encodeName(key).constData(), change.toUInt(nullptr, 8)), 0);
    }
    struct stat before {};
    QCOMPARE(::lstat(QFile::encodeName(key).constData(), &before), 0);
    write(path("Upload/VarnelClient"), client("server").toUtf8());
    CodeSignature::signFile(native(path("Upload/VarnelClient")), native(path("school.key")));
    startMaster();

    QCOMPARE(runLauncher(), QStringList{"launcher --home " + path("data")});
    const QString log = logLines().join('\n');
    QVERIFY2(log.contains("Code signature refused: ") && log.contains(reason), qPrintable(log));
    struct stat after {};
    QCOMPARE(::lstat(QFile::encodeName(key).constData(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
}

void LauncherTest::hostileListingWritesNothingOutside()
{
    QDir(m_root->path()).mkpath("outside");
    write(path("outside/target.txt"), "untouched");
    QFile::link(path("outside/target.txt"), data("notes.txt"));
    startHostile(QJsonObject{
        {"listing", QJsonArray{"-rw-r--r-- 1 u g 4 Dec 17 03:20 ../escape.txt", "-rw-r--r-- 1 u g 4 Dec 17 03:20 a/b",
                               "-rw-r--r-- 1 u g 4 Dec 17 03:20 ..", "-rw-r--r-- 1 u g 4 Dec 17 03:20 .",
                               "-rw-r--r-- 1 u g 4 Dec 17 03:20 /abs", "-rw-r--r-- 1 u g 4 Dec 17 03:20 a\\b",
                               "lrwxrwxrwx 1 u g 4 Dec 17 03:20 notes.txt -> /etc/passwd",
                               "-rw-r--r-- 1 u g 4 Dec 17 03:20 VarnelSign.pub",
                               "-rw-r--r-- 1 u g 4 Dec 17 03:20 varnelstart.FTP",
                               "-rw-r--r-- 1 u g 4 Dec 17 03:20 VarnelClient.ini"}},
        {"files", QJsonObject{{"../escape.txt", "evil"}, {"a/b", "evil"}, {"..", "evil"}, {"/abs", "evil"},
                              {"a\\b", "evil"}, {"notes.txt", "served notes"}, {"VarnelSign.pub", "evil"},
                              {"varnelstart.FTP", "evil"}, {"VarnelClient.ini", "evil"}}},
        {"broken", QJsonArray{}}});

    QCOMPARE(runLauncher().size(), 1);
    QVERIFY(!QFileInfo::exists(path("escape.txt")));
    QVERIFY(!QFileInfo::exists(data("a")));
    QVERIFY(!QFileInfo::exists("/abs"));
    QCOMPARE(read(path("outside/target.txt")), QByteArray("untouched"));
    QVERIFY(!QFileInfo(data("notes.txt")).isSymLink());
    QCOMPARE(read(data("notes.txt")), QByteArray("served notes"));
    const QString log = logLines().join('\n');
    for (const char* name : {"../escape.txt", "a/b", "/abs", "a\\b"})
        QVERIFY2(log.contains(QStringLiteral("Download File skipped, not a plain file name: ") + name), name);
    // The files the pupil PC trusts never come from the master.
    QVERIFY(!QFileInfo::exists(data("VarnelSign.pub")));
    QVERIFY(!QFileInfo::exists(data("varnelstart.FTP")));
    QVERIFY(log.contains("Download File skipped, protected file: VarnelSign.pub"));
    QVERIFY(log.contains("Download File skipped, protected file: VarnelClient.ini"));
}

// One odd name in "Upload" never stops the update: a name whose ".part" name is too long for this
// PC is skipped, one with a line break is never listed, and the files and the signed agent listed
// after them still arrive.
void LauncherTest::aNameThePcCannotStoreIsSkippedAndTheRestArrives()
{
    const QString longName = QStringLiteral("A") + QString(250, 'n');
    for (const QString& name : {longName, QStringLiteral("A\nb.txt")}) {
        QFile file(path("Upload/") + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("odd");
    }
    write(path("Upload/VarnelClient"), client("server").toUtf8());
    CodeSignature::signFile(native(path("Upload/VarnelClient")), native(path("school.key")));
    write(path("Upload/config.txt"), "new config");
    startMaster();

    QCOMPARE(runLauncher(), QStringList{"server --home " + path("data")});
    QCOMPARE(read(data("config.txt")), QByteArray("new config"));
    const QStringList log = logLines();
    QVERIFY2(log.contains("Download File skipped, name too long for this PC: " + longName), qPrintable(log.join('\n')));
    QVERIFY(!log.join('\n').contains("Download File exception"));
    QCOMPARE(QDir(path("data")).entryList({"A*"}, QDir::Files), QStringList());
}

// Another server may list a name with a line break: the line it cannot read is skipped and logged,
// the entries after it still arrive.
void LauncherTest::aListingLineThatCannotBeReadIsSkipped()
{
    startHostile(QJsonObject{
        {"listing", QJsonArray{"-rw-r--r-- 1 u g 5 Dec 17 03:20 a.txt", "b.txt", "-rw-r--r-- 1 u g 5 Dec 17 03:20 c.txt"}},
        {"files", QJsonObject{{"a.txt", "new a"}, {"c.txt", "new c"}}},
        {"broken", QJsonArray{}}});

    QCOMPARE(runLauncher().size(), 1);
    QCOMPARE(read(data("a.txt")), QByteArray("new a"));
    QCOMPARE(read(data("c.txt")), QByteArray("new c"));
    const QString log = logLines().join('\n');
    QVERIFY2(log.contains(QRegularExpression("Download File skipped, listing line not understood \\(.+\\): b.txt")), qPrintable(log));
}

// A failed download of the agent leaves the signed agent the PC had, and that one starts.
void LauncherTest::theOldAgentStaysUntilItsSuccessorIsWhole()
{
    write(data("VarnelClient"), client("kept").toUtf8(), 0755);
    CodeSignature::signFile(native(data("VarnelClient")), native(path("school.key")));
    startHostile(QJsonObject{{"listing", QJsonArray{"-rwxr-xr-x 1 u g 5000 Dec 17 03:20 VarnelClient"}},
                             {"files", QJsonObject{{"VarnelClient", QString(5000, 'x')}}},
                             {"broken", QJsonArray{"VarnelClient"}}});

    QCOMPARE(runLauncher(), QStringList{"kept --home " + path("data")});
    QVERIFY(logLines().join('\n').contains("Download File exception: "));
}

// Root runs the agent: it runs the very file it checked, even when the file's name is given
// another file right after the check (by root, the only one who can in a layout of root's), and
// nothing at all from a data folder that another user may change, or with a home of his (his
// settings would choose the data folder), where his program waits to put his own in its place.
void LauncherTest::runsOnlyTheAgentItChecked_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("started");
    QTest::newRow("root's, swapped after the check") << "root" << "server";
    QTest::newRow("a data folder another user owns") << "data" << "";
    QTest::newRow("a data folder in another user's home") << "home" << "";
}

void LauncherTest::runsOnlyTheAgentItChecked()
{
    QFETCH(QString, layout);
    QFETCH(QString, started);
    std::unique_ptr<testing::SystemTestUser> user;
    if (layout != "root")
        user = std::make_unique<testing::SystemTestUser>("launcher");
    const auto giveToUser = [&](const QString& file) {
        QCOMPARE(::chown(QFile::encodeName(file).constData(), user->uid(), user->gid()), 0);
    };
    QCOMPARE(::chmod(QFile::encodeName(m_root->path()).constData(), 0711), 0);
    write(path("swap.py"), read(QStringLiteral(SWAP_SCRIPT)), 0755);
    const QByteArray evil = client("EVIL").toUtf8();
    QString dataFolder = path("data");
    QStringList swap; // watched folder, the file whose opening triggers, what is replaced, by what
    if (layout == "root") {
        write(path("evil"), evil, 0755);
        swap = {dataFolder, "VarnelClient", data("VarnelClient"), path("evil")};
    } else if (layout == "data") {
        giveToUser(dataFolder);
        write(data("evil"), evil, 0755);
        giveToUser(data("evil"));
        swap = {dataFolder, "VarnelClient", data("VarnelClient"), data("evil")};
    } else {
        giveToUser(path("home"));
        dataFolder = path("home/data");
        QVERIFY(QDir().mkpath(dataFolder));
        QVERIFY(QDir().mkpath(path("home/his")));
        write(path("home/his/VarnelClient"), evil, 0755);
        for (const QString& his : {path("home/his"), path("home/his/VarnelClient")})
            giveToUser(his);
        swap = {path("home"), "VarnelSign.pub", dataFolder, path("home/his")};
    }
    writeClientIni(MasterHost, MasterBasePort, false, dataFolder); // no update: the agent there starts
    write(dataFolder + "/VarnelClient", client("server").toUtf8(), 0755);
    CodeSignature::signFile(native(dataFolder + "/VarnelClient"), native(path("school.key")));

    QProcess swapper;
    QStringList arguments = QStringList{path("swap.py")} + swap;
    if (user)
        swapper.start("setpriv", QStringList{"--reuid=" + QString::number(user->uid()), "--regid=" + QString::number(user->gid()),
                                             "--clear-groups", "--", "/usr/bin/python3"} + arguments);
    else
        swapper.start("/usr/bin/python3", arguments);
    QTRY_VERIFY_WITH_TIMEOUT(swapper.canReadLine(), 30000);
    QCOMPARE(swapper.readLine().trimmed(), QByteArray("ready"));

    QProcess launcher;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    launcher.setProcessEnvironment(environment);
    launcher.start(QStringLiteral(VARNEL_START_PROGRAM), {QStringLiteral("--home"), path("home")});
    QTRY_VERIFY_WITH_TIMEOUT(launcher.state() == QProcess::NotRunning, 30000);
    const QString said = QString::fromLocal8Bit(launcher.readAllStandardError());
    if (started.isEmpty()) {
        QCOMPARE(launcher.exitCode(), 1);
        QVERIFY2(!QFileInfo::exists(path("started.txt")), read(path("started.txt")).constData());
        const QString refused = layout == "data" ? "data folder: " + dataFolder + "/" : "home folder: " + path("home");
        QVERIFY2(said.contains("Exception " + refused + " or a folder on its way may be changed by others than root"),
                 qPrintable(said));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(swapper.state() == QProcess::NotRunning, 30000);
        QVERIFY(swapper.readAll().contains("swapped"));
        QCOMPARE(QString::fromUtf8(read(path("started.txt"))), started + " --home " + dataFolder + "\n");
        QCOMPARE(read(data("VarnelClient")), evil); // the name holds the other file by now
    }
    swapper.kill();
    swapper.waitForFinished();
}

// The session service watches the process it started: the launcher becomes the agent, in the
// data folder, with the session's environment.
void LauncherTest::becomesTheClientWithItsEnvironment()
{
    writeClientIni(MasterHost, MasterBasePort, false);
    write(path("home/VarnelClient"),
          QStringLiteral("#!/bin/sh\necho \"$$ $PWD $VARNEL_PUPIL_USER $*\" >> \"%1\"\n")
              .arg(path(QStringLiteral("started.txt")))
              .toUtf8(),
          0755);
    QProcess launcher;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VARNEL_PUPIL_USER"), QStringLiteral("anna"));
    launcher.setProcessEnvironment(environment);
    launcher.start(QStringLiteral(VARNEL_START_PROGRAM), {QStringLiteral("--home"), path("home")});
    QVERIFY(launcher.waitForStarted());
    const qint64 pid = launcher.processId();
    QTRY_VERIFY_WITH_TIMEOUT(launcher.state() == QProcess::NotRunning, 30000);
    QCOMPARE(launcher.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(read(path("started.txt"))),
             QStringLiteral("%1 %2 anna --home %2\n").arg(pid).arg(path("data")));
}

QTEST_GUILESS_MAIN(LauncherTest)
#include "LauncherTest.moc"
