// The central object: settings file and registry copy, derived ports, the screenshot timer, the
// database it opens, the administrator's account and the closing deletes.
#include "TestDatabases.h"

#include "common/IniFile.h"
#include "master/core/TMainObject.h"
#include "master/tests/support/Seed.h"
#include "platform/KeyStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace varnel;
using namespace varnel::master;
using varnel::master::test::ScriptedPrompt;

class MainObjectTest : public QObject {
    Q_OBJECT

    QString readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    void writeIni(const QString& home, const QByteArray& text)
    {
        QFile file(home + QStringLiteral("/VarnelMaster.INI"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private slots:
    void missingIniGivesDefaultsAndSaveWritesEverything()
    {
        QTemporaryDir home;
        ScriptedPrompt prompt;
        TMainObject main(home.path(), prompt);
        QVERIFY(main.LoadSettings());
        QCOMPARE(main.DataBaseDir, home.path() + QStringLiteral("/Daten/Default"));
        QCOMPARE(main.DataDir, home.path() + QStringLiteral("/Daten/"));
        QCOMPARE(main.ServerType, QString());
        QCOMPARE(main.BasePort, 57000);
        QVERIFY(main.DelByTeacher && !main.DelByStudent && main.ResetOnClose && !main.RestoreOnStart);
        QCOMPARE(main.Compress, 50);
        QCOMPARE(main.ImageRep, 30);
        QVERIFY(main.ShowNews);
        QCOMPARE(main.AdminIdent, QStringLiteral("{7D3E9A21-5B8C-4F60-9E2D-A41C6B0F8357}"));
        QVERIFY(main.SaveSettings());

        const QString ini = readFile(home.filePath(QStringLiteral("VarnelMaster.INI")));
        for (const char* line : {"[DATABASE]\r\n", "[CONNECT]\r\nTCPIPPort=57000\r\n", "DelByTeacher=1\r\n",
                 "DelByStudent=0\r\n", "ResetOnClose=1\r\n", "RestoreOnStart=0\r\n", "Compress=50\r\n",
                 "ImageRep=30\r\n", "[UPDATE]\r\nLastUpdateVer=\r\nDisabletext=\r\n", "ServerType=\r\n"})
            QVERIFY2(ini.contains(QLatin1String(line)), line);
        QVERIFY(ini.contains(QStringLiteral("DataBaseDir=") + home.path() + QStringLiteral("/Daten/Default\r\n")));
        QVERIFY(!ini.contains(QStringLiteral("[NEWS]"))); // SHOW is read, never written

        auto key = KeyStore(main.registryRoot().toStdString()).open(TMainObject::RegistryKeyPath.toStdString(), false);
        QVERIFY(key);
        QCOMPARE(key->readInteger("TCPIPPort"), std::optional<std::int32_t>(57000));
        QCOMPARE(key->readInteger("DelByTeacher"), std::optional<std::int32_t>(1));
        QCOMPARE(key->readString("DataDir"), std::optional<std::string>((home.path() + "/Daten/").toStdString()));
        QCOMPARE(key->readString("ServerType"), std::optional<std::string>(""));
    }

    void iniDecidesAndTheRegistryCopyNever()
    {
        QTemporaryDir home;
        ScriptedPrompt prompt;
        {
            TMainObject main(home.path(), prompt);
            main.LoadSettings();
            main.BasePort = 43100;
            main.ServerType = QStringLiteral("ADS_AIS_SERVER");
            main.DelByTeacher = false;
            main.Disabletext = QStringLiteral("Bitte nach vorne\nschauen");
            QVERIFY(main.SaveSettings());
        }
        auto key = KeyStore(home.filePath(QStringLiteral("Registry")).toStdString())
                       .open(TMainObject::RegistryKeyPath.toStdString(), true);
        key->writeInteger("TCPIPPort", 1234);
        key->writeInteger("Compress", 99);
        key->save();
        TMainObject again(home.path(), prompt);
        again.LoadSettings();
        QCOMPARE(again.BasePort, 43100);
        QCOMPARE(again.ServerType, QStringLiteral("ADS_AIS_SERVER"));
        QVERIFY(!again.DelByTeacher);
        QCOMPARE(again.Compress, 50); // registry says 99, the INI file has 50
        QCOMPARE(again.Disabletext, QStringLiteral("Bitte nach vorne schauen"));
        const MasterPorts ports = again.Ports();
        QCOMPARE(ports.IPServer, 43100);
        QCOMPARE(ports.IPClient, 43101);
        QCOMPARE(ports.FtpData, 43102);
        QCOMPARE(ports.FtpServer, 43103);
        QCOMPARE(ports.ImageServer, 43104);
    }

    void unreadableValuesGiveDefaultsAndOtherKeysSurvive()
    {
        QTemporaryDir home;
        writeIni(home.path(),
            "; Kommentar\r\n[connect]\r\ntcpipport=abc\r\n[SETTINGS]\r\nDelByTeacher=0\r\nDelByStudent=7\r\n"
            "ImageRep=zehn\r\nEigenerSchluessel=bleibt\r\n[DATABASE]\r\nDataBaseDir=C:\\Alt\\Daten\r\n");
        ScriptedPrompt prompt;
        TMainObject main(home.path(), prompt);
        QVERIFY(main.LoadSettings());
        QCOMPARE(main.BasePort, 57000);
        QVERIFY(!main.DelByTeacher);
        QVERIFY(main.DelByStudent); // any number but 0 is true
        QCOMPARE(main.ImageRep, 30);
        QCOMPARE(main.DataBaseDir, QStringLiteral("C:\\Alt\\Daten")); // no escaping
        QVERIFY(main.SaveSettings());
        const QString ini = readFile(home.filePath(QStringLiteral("VarnelMaster.INI")));
        QVERIFY(ini.startsWith(QStringLiteral("; Kommentar\r\n")));
        QVERIFY(ini.contains(QStringLiteral("EigenerSchluessel=bleibt\r\n")));
        QVERIFY(ini.contains(QStringLiteral("tcpipport=57000\r\n")));
    }

    void emptyDatabaseFolderAsksForTheSettings()
    {
        QTemporaryDir home;
        writeIni(home.path(), "[DATABASE]\r\nDataBaseDir=\r\n");
        ScriptedPrompt prompt;
        TMainObject main(home.path(), prompt);
        QVERIFY(!main.LoadSettings());
    }

    void screenshotTimerFollowsImageRep_data()
    {
        QTest::addColumn<int>("imageRep");
        QTest::addColumn<bool>("active");
        QTest::newRow("off") << 0 << false;
        QTest::newRow("ten seconds") << 10 << true;
        QTest::newRow("negative") << -5 << false;
    }
    void screenshotTimerFollowsImageRep()
    {
        QFETCH(int, imageRep);
        QFETCH(bool, active);
        QTemporaryDir home;
        writeIni(home.path(), "[SETTINGS]\r\nImageRep=" + QByteArray::number(imageRep) + "\r\n");
        ScriptedPrompt prompt;
        TMainObject main(home.path(), prompt);
        main.LoadSettings();
        QCOMPARE(main.ScreenshotTimer().isActive(), active);
        QCOMPARE(main.ScreenshotTimerOn, imageRep != 0);
        if (active)
            QCOMPARE(main.ScreenshotTimer().interval(), imageRep * 1000);
    }

    void localDatabaseIsCreatedInItsFolder()
    {
        QTemporaryDir home;
        ScriptedPrompt prompt;
        TMainObject main(home.path(), prompt);
        main.LoadSettings();
        main.OpenDatabase();
        QVERIFY(QFile::exists(home.filePath(QStringLiteral("Daten/Default/TABLARO.sqlite"))));
        QVERIFY(!main.ConnectionString.contains(QStringLiteral("assword")));
        QVERIFY(!main.AdministratorExists());
        QVERIFY(main.CreateAdministrator(QStringLiteral("CHEF"), QStringLiteral("GEHEIM")));
        QVERIFY(main.AdministratorExists());
        QCOMPARE(main.Users().FindSignIn(QStringLiteral("CHEF"), QStringLiteral("GEHEIM")), TMainObject::AdministratorIdent);
        QVERIFY(main.Users().Load(TMainObject::AdministratorIdent));
        QCOMPARE(main.Users().User.USR_USERID, QStringLiteral("SYSTEM"));
    }

    void closingDeletesTheSessionsRowsAndEmptiesConnected_data()
    {
        QTest::addColumn<bool>("delByTeacher");
        QTest::newRow("DelByTeacher on") << true;
        QTest::newRow("DelByTeacher off") << false;
    }
    void closingDeletesTheSessionsRowsAndEmptiesConnected()
    {
        QFETCH(bool, delByTeacher);
        QTemporaryDir home;
        ScriptedPrompt prompt;
        TMainObject main(home.path(), prompt);
        main.LoadSettings();
        main.OpenDatabase();
        main.SignedInUser.USR_IDENT = QStringLiteral("{SESSION}");
        db::Database& db = main.Connection();
        for (const QString& session : {QStringLiteral("{SESSION}"), QStringLiteral("{OTHER}")}) {
            test::seed::restrictionRow(db, {session, QVariant(), QVariant(), QStringLiteral("{C} ")});
            test::seed::startMenuEntry(db, session, QStringLiteral("{C}"), {}, {});
        }
        test::seed::signedIn(db, {.clientIdent = QStringLiteral("{C}"), .room = QStringLiteral("Raum 1 "),
                                     .clientSign = QStringLiteral("PC1 ")});
        QCOMPARE(main.FindConnectedClient(QStringLiteral(" Raum 1"), QStringLiteral("PC1  ")), QStringLiteral("{C}"));
        QCOMPARE(main.FindConnectedClient(QStringLiteral("Raum 2"), QStringLiteral("PC1")), QString());
        QStringList opened;
        QObject::connect(&main, &TMainObject::clientMessageRequested,
            [&opened](const QString& client, const QString& title) { opened << client + QLatin1Char('|') + title; });
        main.OpenClientMessage(QStringLiteral("Raum 1"), QStringLiteral("PC1"));
        main.OpenClientMessage(QStringLiteral("Raum 1"), QStringLiteral("PC2"));
        QCOMPARE(opened, QStringList{QStringLiteral("{C}|Raum 1 / PC1")});
        // A PC that is not signed in gets no dialog, and the teacher hears why.
        QCOMPARE(prompt.informations, QStringList{TMainObject::MessageNotReachedText.arg(QStringLiteral("PC2"))});
        if (delByTeacher)
            main.DeleteSessionRestrictions();
        main.ClearConnected();
        const int left = delByTeacher ? 1 : 2;
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM DADUVIVUVARU")).toInt(), left);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM SHARPAPP")).toInt(), left);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CONNECTED")).toInt(), 0);
    }

    void databasePasswordStaysOutOfSettingsAndRegistry()
    {
        if (!test::postgresAvailable())
            QSKIP("needs the test PostgreSQL (scripts/test starts it)");
        QTemporaryDir home;
        test::PostgresScratch scratch;
        ScriptedPrompt prompt;
        TMainObject main(home.path(), prompt);
        main.LoadSettings();
        main.ServerType = QStringLiteral("ADS_REMOTE_SERVER");
        main.DatabaseHost = test::postgresHost();
        main.DatabasePort = test::postgresPort();
        main.DatabaseUser = test::postgresUser();
        main.DatabaseName = scratch.name();
        main.SetDatabasePassword(QStringLiteral("Sehr-Geheim-42"));
        QVERIFY(main.SaveSettings());
        TMainObject again(home.path(), prompt);
        again.LoadSettings();
        again.OpenDatabase();
        QCOMPARE(again.Connection().engine(), db::Engine::Postgres);
        QVERIFY(!again.ConnectionString.contains(QStringLiteral("Sehr-Geheim")));
        QDir root(home.path());
        for (const QString& file : {QStringLiteral("VarnelMaster.INI"),
                 QStringLiteral("Registry/HKEY_LOCAL_MACHINE/SOFTWARE/RADEVEZIZU/TABLARO/TEACHER/ENVIRO/values.ini")})
            QVERIFY2(!readFile(root.filePath(file)).contains(QStringLiteral("Sehr-Geheim")), qPrintable(file));
        QVERIFY(readFile(root.filePath(QStringLiteral("VarnelMaster.dbpass"))).contains(QStringLiteral("Sehr-Geheim")));
    }
};

QTEST_GUILESS_MAIN(MainObjectTest)
#include "MainObjectTest.moc"
