// The update server's settings as the master's central object and "VarnelMaster.INI" give them.
#include "master/core/TMainObject.h"
#include "master/core/ftp/FtpLog.h"
#include "master/core/ftp/FtpServer.h"
#include "master/core/ftp/FtpSettings.h"
#include "master/core/ftp/TFTPServerHost.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace varnel;
using namespace varnel::master;

namespace {

class SilentPrompt : public UserPrompt {
public:
    bool confirm(const QString&) override { return false; }
    void information(const QString&) override {}
    void error(const QString&) override {}
};

void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class FtpSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void defaultsAndPorts();
    void readsSectionFtp();
    void refusesAPasswordFileOthersCanRead();
    void hostStartsTheServerWithTheAccount();

private:
    SilentPrompt m_prompt;
};

void FtpSettingsTest::defaultsAndPorts()
{
    QTemporaryDir home;
    TMainObject main(home.path(), m_prompt);
    main.BasePort = 45300;
    QString problem;
    const FtpServerSettings settings = loadFtpServerSettings(main, &problem);
    QCOMPARE(settings.homeFolder, home.path() + "/Upload");
    QCOMPARE(settings.port, quint16(45303));
    QCOMPARE(settings.dataPort, quint16(45302));
    QCOMPARE(settings.userName, QStringLiteral("varnel"));
    QVERIFY(settings.password.isEmpty());
    QVERIFY(!settings.allowWrite);
    QVERIFY2(problem.contains("VarnelMaster.ftppass"), qPrintable(problem));
}

void FtpSettingsTest::readsSectionFtp()
{
    QTemporaryDir home;
    TMainObject main(home.path(), m_prompt);
    const QString passwordFile = home.filePath("secret/ftp.pass");
    QDir().mkpath(home.filePath("secret"));
    writeText(main.settingsPath(),
              "[FTP]\r\nFtpUser=schule\r\nFtpWrite=1\r\nFtpPasswordFile=" + passwordFile.toUtf8() + "\r\n");
    saveFtpPassword(main, QStringLiteral("Sehr geheim"));
    QCOMPARE(QFileInfo(passwordFile).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    QString problem;
    const FtpServerSettings settings = loadFtpServerSettings(main, &problem);
    QCOMPARE(problem, QString());
    QCOMPARE(settings.userName, QStringLiteral("schule"));
    QCOMPARE(settings.password, QStringLiteral("Sehr geheim"));
    QVERIFY(settings.allowWrite);
}

void FtpSettingsTest::refusesAPasswordFileOthersCanRead()
{
    QTemporaryDir home;
    TMainObject main(home.path(), m_prompt);
    const QString passwordFile = home.filePath(FtpPasswordFileName);
    writeText(passwordFile, "leaked\n");
    ::chmod(QFile::encodeName(passwordFile).constData(), 0644);
    QString problem;
    QCOMPARE(loadFtpServerSettings(main, &problem).password, QString());
    QVERIFY2(problem.contains("chmod 600"), qPrintable(problem));
}

void FtpSettingsTest::hostStartsTheServerWithTheAccount()
{
    QTemporaryDir home;
    TMainObject main(home.path(), m_prompt);
    main.BasePort = 45300 + 4 * (::getpid() % 100); // the server listens on every address
    const quint16 ftpPort = quint16(main.BasePort + 3);
    saveFtpPassword(main, QStringLiteral("pw"));

    TFTPServerHost host(main); // made with the main window: the log begins
    QVERIFY(QFile(home.filePath(FtpLogFileName)).size() > 0);
    host.activate(main.Ports());
    QCOMPARE(host.server()->port(), ftpPort);

    QProcess curl;
    curl.start(QStringLiteral("curl"), {"-sS", "--user", "varnel:pw", QStringLiteral("ftp://127.0.0.1:%1/").arg(ftpPort)});
    QTRY_VERIFY_WITH_TIMEOUT(curl.state() == QProcess::NotRunning, 20000);
    QCOMPARE(curl.exitCode(), 0);
    QVERIFY(curl.readAllStandardOutput().contains(" .."));
    // The served folder is made when missing, for its owner only.
    QCOMPARE(QFileInfo(home.filePath(UploadFolderName)).permissions() & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());

    // A new password works at the next sign-in, without a restart; the old one no longer does.
    saveFtpPassword(main, QStringLiteral("neu"));
    for (const auto& [account, expected] : {std::pair{"varnel:neu", 0}, std::pair{"varnel:pw", 67}}) {
        curl.start(QStringLiteral("curl"), {"-sS", "--user", account, QStringLiteral("ftp://127.0.0.1:%1/").arg(ftpPort)});
        QTRY_VERIFY_WITH_TIMEOUT(curl.state() == QProcess::NotRunning, 20000);
        QCOMPARE(curl.exitCode(), expected);
    }

    // A port that is taken fails the activation with a readable message.
    TFTPServerHost second(main);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, second.activate(main.Ports()));
    host.deactivate();
    QVERIFY(!host.server());
}

QTEST_GUILESS_MAIN(FtpSettingsTest)
#include "FtpSettingsTest.moc"
