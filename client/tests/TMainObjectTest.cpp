// The client's settings: both INI files read with their defaults, as the launcher and the
// firewall service rely on them.
#include "client/core/TMainObject.h"
#include "client/tests/ClientTestSupport.h"
#include "common/Ident.h"
#include "common/IniFile.h"

#include <QTest>

using namespace varnel;
using namespace varnel::client;

class TMainObjectTest : public QObject {
    Q_OBJECT
private slots:
    void missingFilesGiveTheDefaults();
    void registrationNeedsServerAndName_data();
    void registrationNeedsServerAndName();
    void unregisteredClientGetsAFreshIdentInMemoryOnly();
    void registeredClientKeepsItsIdentAndSettings();
    void restoreSwitchesAreRead();
    void localPathAlwaysEndsInASlash_data();
    void localPathAlwaysEndsInASlash();
    void updateWritesThroughTheIniRules();
};

void TMainObjectTest::missingFilesGiveTheDefaults()
{
    QTemporaryDir dir;
    TMainObject settings(dir.path());
    QVERIFY(!settings.LoadSettings());
    QVERIFY(!settings.Register);
    QCOMPARE(settings.SrvPort, 57000);
    QVERIFY(settings.AutoRestore);
    QVERIFY(settings.ConnectRestore);
    QVERIFY(settings.Default);
    QVERIFY(!settings.AutoReset);
    QVERIFY(!settings.ISDEBUG);
    QCOMPARE(settings.LOCALPATH, TMainObject::defaultLocalPath(dir.path()));
    QVERIFY(settings.LOCALPATH.endsWith('/'));
    QVERIFY(isIdent(settings.ClientGUID.toStdString()));
}

void TMainObjectTest::registrationNeedsServerAndName_data()
{
    QTest::addColumn<QString>("connect");
    QTest::addColumn<QString>("clientSign");
    QTest::addColumn<bool>("ready");
    QTest::newRow("complete") << "Register=1\r\nSrvAddress=master" << "PC 07" << true;
    QTest::newRow("other integer is true") << "Register=7\r\nSrvAddress=master" << "PC 07" << true;
    QTest::newRow("no client sign") << "Register=1\r\nSrvAddress=master" << "" << false;
    QTest::newRow("no server") << "Register=1" << "PC 07" << false;
    QTest::newRow("True is no integer") << "Register=True\r\nSrvAddress=master" << "PC 07" << false;
    QTest::newRow("not registered") << "Register=0\r\nSrvAddress=master" << "PC 07" << false;
}

void TMainObjectTest::registrationNeedsServerAndName()
{
    QFETCH(QString, connect);
    QFETCH(QString, clientSign);
    QFETCH(bool, ready);
    test::ClientFolder folder(44000);
    folder.writeIni("VarnelClient.ini",
                    "[CONNECT]\r\n" + connect.toStdString() + "\r\n[IDENT]\r\nClientSign=" + clientSign.toStdString() + "\r\n");
    TMainObject settings(folder.path());
    QCOMPARE(settings.LoadSettings(), ready);
}

void TMainObjectTest::unregisteredClientGetsAFreshIdentInMemoryOnly()
{
    test::ClientFolder folder(44000, false);
    const std::string before = test::readFile(folder.file("VarnelClient.ini"));
    TMainObject first(folder.path());
    TMainObject second(folder.path());
    first.LoadSettings();
    second.LoadSettings();
    QVERIFY(isIdent(first.ClientGUID.toStdString()));
    QVERIFY(first.ClientGUID != second.ClientGUID);
    QVERIFY(first.ClientGUID != test::ClientFolder::ClientGUID);
    QCOMPARE(test::readFile(folder.file("VarnelClient.ini")), before);
}

void TMainObjectTest::registeredClientKeepsItsIdentAndSettings()
{
    test::ClientFolder folder(44000);
    TMainObject settings(folder.path());
    QVERIFY(settings.LoadSettings());
    QCOMPARE(settings.ClientGUID, QString(test::ClientFolder::ClientGUID));
    QCOMPARE(settings.ClientSign, QString("PC 07"));
    QCOMPARE(settings.RoomSign, QString("Raum 1, oben"));
    QCOMPARE(settings.SrvAddress, QString("127.0.0.1"));
    QCOMPARE(settings.SrvPort, 44000);
    QVERIFY(settings.ISDEBUG);
    QCOMPARE(settings.replyFilePath(), folder.path() + "/data/" + test::ClientFolder::ClientGUID + ".dat");
}

void TMainObjectTest::restoreSwitchesAreRead()
{
    test::ClientFolder folder(44000);
    folder.writeIni("VarnelRestore.ini",
                    "[connect]\r\nautorestore=0\r\nAutoReset=1\r\nConnectRestore=no\r\nDefault=0\r\n");
    TMainObject settings(folder.path());
    settings.LoadSettings();
    QVERIFY(!settings.AutoRestore);
    QVERIFY(settings.AutoReset);
    QVERIFY(settings.ConnectRestore); // not an integer: the default
    QVERIFY(!settings.Default);
}

void TMainObjectTest::localPathAlwaysEndsInASlash_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("expected"); // "~" stands for the program folder
    QTest::newRow("absolute without slash") << "/srv/varnel" << "/srv/varnel/";
    QTest::newRow("absolute with slash") << "/srv/varnel/" << "/srv/varnel/";
    QTest::newRow("relative") << "daten" << "~/daten/";
}

void TMainObjectTest::localPathAlwaysEndsInASlash()
{
    QFETCH(QString, configured);
    QFETCH(QString, expected);
    test::ClientFolder folder(44000);
    folder.writeIni("VarnelClient.ini", "[LOCAL]\r\nLocalPath=" + configured.toStdString() + "\r\n");
    TMainObject settings(folder.path());
    settings.LoadSettings();
    QCOMPARE(settings.LOCALPATH, expected.replace("~", folder.path()));
}

void TMainObjectTest::updateWritesThroughTheIniRules()
{
    test::ClientFolder folder(44000);
    TMainObject settings(folder.path());
    QVERIFY(settings.updateRestoreIni([](IniFile& ini) { ini.writeBool("CONNECT", "Default", false); }));
    settings.LoadSettings();
    QVERIFY(!settings.Default);
    QCOMPARE(IniFile::load(folder.file("VarnelRestore.ini")).value("CONNECT", "Default"), std::optional<std::string>("0"));
}

QTEST_GUILESS_MAIN(TMainObjectTest)
#include "TMainObjectTest.moc"
