// The settings dialog's logic with real files: what it loads from the central object,
// "VarnelVNC.INI" and "VarnelButtons.INI", the checked save into all three, the settings that wait
// for the next start, and the VNC action sent to fake pupil PCs on 127.0.0.170 and up.
#include "master/core/TPropertysLogic.h"
#include "master/ui/TPropertysDlg.h"
#include "master/tests/support/BlackHole.h"
#include "master/tests/support/FakePupil.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/Seed.h"
#include "master/tests/support/TestPorts.h"

#include "common/IniFile.h"

#include <QApplication>
#include <QDir>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSlider>
#include <QLabel>
#include <QTest>

using namespace varnel;
using namespace varnel::master;
using varnel::master::test::FakePupil;
using varnel::master::test::MasterFixture;

namespace {

// A base port per process (39500 to 39890).
const int BasePort = 39500 + int(test::portOfThisProcess(0) % 40) * 10;

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

IniFile ini(const QString& path)
{
    return IniFile::load(path.toStdString());
}

} // namespace

class SettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStartShowsTheFormValues();
    void saveWritesAllThreeFiles();
    void clearTextPasswordIsWrittenBackProtected();
    void badPortChangesNothing_data();
    void badPortChangesNothing();
    void buttonPositions20And21SurviveASave();
    void serverTypeItems_data();
    void serverTypeItems();
    void foldersEndInOneSlash();
    void portAndFoldersWaitForTheNextStart();
    void vncActionReachesEverySignedInPc();
    void dialogLoadsOnceAndSavesOnClose();
    void saveButtonSaysSoAndKeepsTheFilesCodec_data();
    void saveButtonSaysSoAndKeepsTheFilesCodec();
    void sliderMarksStandRightBelowTheirSliders();

private:
    std::unique_ptr<MasterFixture> fixture;
    std::unique_ptr<TPropertysLogic> settings;
};

void SettingsDialogTest::init()
{
    fixture = std::make_unique<MasterFixture>(nullptr);
    settings = std::make_unique<TPropertysLogic>(fixture->main);
}

void SettingsDialogTest::cleanup()
{
    settings.reset();
    fixture.reset();
}

void SettingsDialogTest::firstStartShowsTheFormValues()
{
    QVERIFY(QDir().mkpath(fixture->home.filePath(QStringLiteral("first"))));
    TMainObject main(fixture->home.filePath(QStringLiteral("first")), fixture->prompt);
    main.DataBaseDir.clear();
    writeFile(fixture->home.filePath(QStringLiteral("first/VarnelButtons.INI")), QStringLiteral("[F1]\r\nCaption=X\r\n"));
    const PropertysForm form = TPropertysLogic(main).Load();
    QCOMPARE(form.serverTypeItem, TPropertysLogic::LocalServerItem);
    QCOMPARE(form.port, QStringLiteral("57000"));
    main.BasePort = 43400; // set in the file: kept
    QCOMPARE(TPropertysLogic(main).Load().port, QStringLiteral("43400"));
    QCOMPARE(form.Compress, 60);
    QVERIFY(form.RestoreOnStart && !form.DelByTeacher);
    QCOMPARE(form.buttons[1].Caption, QStringLiteral("WWW-Sperre"));
    QCOMPARE(form.buttons[1].Restrict.text(), std::string("0000000000000000000100"));
    QVERIFY(!form.vnc.coedc); // no file: the viewer keeps its own codec
}

void SettingsDialogTest::saveWritesAllThreeFiles()
{
    PropertysForm form = settings->Load();
    form.port = QStringLiteral("45000");
    form.ImageRep = 20;
    form.DelByStudent = true;
    form.vnc.coedc = 0;
    form.vnc.Shared = true;
    form.vnc.Port = 5901;
    form.vnc.ScrollDelay = 2000;
    form.buttons[3] = {QStringLiteral("Tastatur"), QStringLiteral("Sperrt die Tastatur"), true,
        RestrictionFlags(std::string("000000000000000001"))};
    QVERIFY(settings->Save(form));
    QVERIFY(fixture->prompt.errors.isEmpty());

    const IniFile master = ini(fixture->main.settingsPath());
    QCOMPARE(master.readInteger("CONNECT", "TCPIPPort", 0), 45000);
    QCOMPARE(master.readInteger("SETTINGS", "ImageRep", 0), 20);
    QCOMPARE(master.readBool("SETTINGS", "DelByStudent", false), true);
    QVERIFY(fixture->main.ScreenshotTimerOn);

    const IniFile vnc = ini(settings->vncPath());
    QCOMPARE(vnc.readInteger("SETTINGS", "coedc", -1), 0);
    QCOMPARE(vnc.readInteger("SETTINGS", "Shared", -1), 1);
    QCOMPARE(vnc.readInteger("SETTINGS", "Port", -1), 5901);
    QCOMPARE(vnc.readInteger("SETTINGS", "ScrollDelay", -1), 2000);
    QCOMPARE(vnc.readInteger("SETTINGS", "Keys", -1), 1);

    // Without a file the buttons are read with their read defaults; saved with 22 characters.
    const IniFile buttons = ini(settings->buttonsPath());
    QCOMPARE(buttons.readString("F1", "Caption", "-"), std::string());
    QCOMPARE(buttons.readString("F2", "Restrict", ""), std::string(22, '0'));
    QCOMPARE(buttons.readString("F4", "Caption", ""), std::string("Tastatur"));
    QCOMPARE(buttons.readString("F4", "Hint", ""), std::string("Sperrt die Tastatur"));
    QCOMPARE(buttons.readString("F4", "Add", ""), std::string("1"));
    QCOMPARE(buttons.readString("F4", "Restrict", ""), std::string("0000000000000000010000"));

    // Loaded again: what was saved.
    const PropertysForm again = settings->Load();
    QCOMPARE(again.port, QStringLiteral("45000"));
    QCOMPARE(again.vnc.Port, 5901);
    QCOMPARE(again.buttons[3].Caption, QStringLiteral("Tastatur"));
    QVERIFY(again.buttons[3].Add);
}

void SettingsDialogTest::clearTextPasswordIsWrittenBackProtected()
{
    writeFile(settings->vncPath(), QStringLiteral("[SETTINGS]\r\nPASSWORD=geheim\r\n"));
    const PropertysForm form = settings->Load();
    QCOMPARE(form.vnc.PASSWORD, QStringLiteral("geheim"));
    QVERIFY(settings->Save(form));
    const QString text = fileText(settings->vncPath());
    QVERIFY2(!text.contains(QStringLiteral("geheim")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("PASSWORD=") + QLatin1String(VncViewerSettings::ProtectedMarker)));
    QCOMPARE(QFileInfo(settings->vncPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
    QCOMPARE(settings->Load().vnc.PASSWORD, QStringLiteral("geheim"));
}

void SettingsDialogTest::badPortChangesNothing_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("vncPort");
    QTest::addColumn<QString>("message");
    QTest::newRow("no number") << "abc" << 5900 << TPropertysLogic::PortNotANumberMessage.arg("abc");
    QTest::newRow("P+10 beyond 65535") << "65530" << 5900 << TPropertysLogic::PortOutOfRangeMessage.arg(65530).arg(65540);
    QTest::newRow("zero") << "0" << 5900 << TPropertysLogic::PortOutOfRangeMessage.arg(0).arg(10);
    QTest::newRow("VNC port") << "45000" << 70000 << TPropertysLogic::VncPortOutOfRangeMessage.arg(70000);
}

void SettingsDialogTest::badPortChangesNothing()
{
    QFETCH(QString, port);
    QFETCH(int, vncPort);
    QFETCH(QString, message);
    TMainObject& main = fixture->main;
    const TMainObject::StartSettings before = main.NextStart();
    PropertysForm form = settings->Load();
    form.DataBaseDir = QStringLiteral("/srv/anders/Default");
    form.serverTypeItem = 0;
    form.DelByStudent = !main.DelByStudent;
    form.port = port;
    form.vnc.Port = vncPort;
    QVERIFY(!settings->Save(form));
    QCOMPARE(fixture->prompt.errors, QStringList{message});
    QCOMPARE(main.NextStart().DataBaseDir, before.DataBaseDir);
    QCOMPARE(main.NextStart().ServerType, before.ServerType);
    QCOMPARE(main.DelByStudent, !form.DelByStudent);
    QVERIFY(!QFile::exists(main.settingsPath()));
    QVERIFY(!QFile::exists(settings->vncPath()));
    QVERIFY(!QFile::exists(settings->buttonsPath()));
}

void SettingsDialogTest::buttonPositions20And21SurviveASave()
{
    writeFile(settings->buttonsPath(), QStringLiteral("[F1]\r\nRestrict=0000000000000000000011\r\n[F2]\r\nCaption=Leer\r\n"));
    PropertysForm form = settings->Load();
    const QuickButtonSettings::ItemChecks checks = QuickButtonSettings::ShowButtonFlags(form.buttons[0].Restrict);
    for (int item = 0; item < QuickButtonSettings::ItemCount; ++item)
        QCOMPARE(checks[std::size_t(item)], item >= 20);
    QCOMPARE(QuickButtonSettings::captionOfItem(20), QStringLiteral("Multimediatasten sperren"));
    QCOMPARE(QuickButtonSettings::captionOfItem(21), QStringLiteral("Wechselmedien sperren"));
    QCOMPARE(QuickButtonSettings::captionOfItem(0), QStringLiteral("Alt-Tab"));
    // A missing key checks nothing; what the dialog's lists give back is saved with 22 characters.
    QVERIFY(QuickButtonSettings::ShowButtonFlags(form.buttons[1].Restrict) == QuickButtonSettings::ItemChecks{});
    QVERIFY(settings->Save(form));
    const IniFile buttons = ini(settings->buttonsPath());
    QCOMPARE(buttons.readString("F1", "Restrict", ""), std::string("0000000000000000000011"));
    QCOMPARE(buttons.readString("F2", "Restrict", ""), std::string(22, '0'));
}

void SettingsDialogTest::serverTypeItems_data()
{
    QTest::addColumn<QString>("serverType");
    QTest::addColumn<int>("item");
    QTest::newRow("remote") << "ADS_REMOTE_SERVER" << 0;
    QTest::newRow("internet") << "ADS_AIS_SERVER" << 1;
    QTest::newRow("local") << "ADS_LOCAL_SERVER" << 2;
    QTest::newRow("empty") << "" << 2;
    QTest::newRow("unknown") << "SOMETHING" << 2;
    QTest::newRow("the last match wins") << "ADS_REMOTE_AIS" << 1;
}

void SettingsDialogTest::serverTypeItems()
{
    QFETCH(QString, serverType);
    QFETCH(int, item);
    QCOMPARE(TPropertysLogic::serverTypeItemOf(serverType), item);
    fixture->main.SetNextStart({fixture->main.DataBaseDir, fixture->main.DataDir, serverType, BasePort});
    QCOMPARE(settings->Load().serverTypeItem, item);
}

void SettingsDialogTest::foldersEndInOneSlash()
{
    QCOMPARE(TPropertysLogic::DataFolderOf(QStringLiteral("/")), QStringLiteral("/"));
    QCOMPARE(TPropertysLogic::DatabaseFolderOf(QStringLiteral("/")), QStringLiteral("/Default"));
    QCOMPARE(TPropertysLogic::DataFolderOf(QStringLiteral("/srv/varnel")), QStringLiteral("/srv/varnel/"));
    QCOMPARE(TPropertysLogic::DataFolderOf(QStringLiteral("/srv/varnel/")), QStringLiteral("/srv/varnel/"));
    QCOMPARE(TPropertysLogic::DatabaseFolderOf(QStringLiteral("/srv/varnel")), QStringLiteral("/srv/varnel/Default"));
    QCOMPARE(TPropertysLogic::DataFolderOf(QString()), QString());
    QCOMPARE(TPropertysLogic::RefreshRateLabel(30), QStringLiteral("(aktuell: 30 Sekunden)"));
}

void SettingsDialogTest::portAndFoldersWaitForTheNextStart()
{
    // Before start-up has opened the database (a first start), the values apply at once.
    TMainObject fresh(fixture->home.filePath(QStringLiteral("fresh")), fixture->prompt);
    TPropertysLogic first(fresh);
    PropertysForm form = first.Load();
    form.DataBaseDir = fixture->home.filePath(QStringLiteral("fresh/Daten/Default"));
    form.port = QStringLiteral("45100");
    QVERIFY(first.Save(form));
    QCOMPARE(fresh.BasePort, 45100);
    QCOMPARE(fresh.DataBaseDir, form.DataBaseDir);

    // The running master keeps its ports and folders; the file and the dialog have the new ones.
    TMainObject& main = fixture->main;
    main.BasePort = BasePort;
    const QString runningFolder = main.DataBaseDir;
    form = settings->Load();
    form.port = QStringLiteral("45200");
    form.DataBaseDir = QStringLiteral("/srv/neu/Default");
    form.serverTypeItem = 1;
    form.Compress = 80;
    QVERIFY(settings->Save(form));
    QCOMPARE(main.BasePort, BasePort);
    QCOMPARE(main.DataBaseDir, runningFolder);
    QCOMPARE(main.Compress, 80);
    QCOMPARE(main.NextStart().BasePort, 45200);
    QCOMPARE(settings->Load().port, QStringLiteral("45200"));
    QCOMPARE(ini(main.settingsPath()).readInteger("CONNECT", "TCPIPPort", 0), 45200);
    QCOMPARE(ini(main.settingsPath()).readString("DATABASE", "ServerType", ""), std::string("ADS_AIS_SERVER"));

    // Loading and saving again (the information window's "Optionen", the lock text) keeps both.
    main.LoadSettings();
    main.Disabletext = QStringLiteral("Pause");
    QVERIFY(main.SaveSettings());
    QCOMPARE(main.BasePort, BasePort);
    QCOMPARE(main.DataBaseDir, runningFolder);
    QCOMPARE(main.NextStart().DataBaseDir, QStringLiteral("/srv/neu/Default"));
    QCOMPARE(ini(main.settingsPath()).readInteger("CONNECT", "TCPIPPort", 0), 45200);
    QCOMPARE(ini(main.settingsPath()).readString("DATABASE", "DataBaseDir", ""), std::string("/srv/neu/Default"));
}

void SettingsDialogTest::vncActionReachesEverySignedInPc()
{
    TMainObject& main = fixture->main;
    main.BasePort = BasePort;
    const quint16 commandPort = quint16(BasePort + 1);
    FakePupil a(QStringLiteral("127.0.0.170"), commandPort), b(QStringLiteral("127.0.0.171"), commandPort);
    test::BlackHole c("127.0.0.172", commandPort);
    QVERIFY(a.isListening() && b.isListening() && c.isReady());
    const QString addresses[] = {QStringLiteral("127.0.0.172"), QStringLiteral("127.0.0.170"), QStringLiteral("127.0.0.171")};
    int n = 0;
    for (const QString& address : addresses) {
        const QString ident = QStringLiteral("{D0000000-0000-0000-0000-00000000000%1}").arg(++n);
        test::seed::client(fixture->db(), ident, QStringLiteral("PC%1").arg(n));
        test::seed::signedIn(fixture->db(), {.clientIdent = ident, .address = address});
    }

    // Sent with the spin box's value, whether or not the dialog was saved.
    QCOMPARE(settings->RunVncAction(TPropertysLogic::ChangePort, 5901), 3);
    // The reachable PCs are served while the switched-off one, first in the list, still waits for
    // its connect time-out: its request is the only one left.
    QTRY_VERIFY_WITH_TIMEOUT(a.closedConnections() == 1 && b.closedConnections() == 1, 30000);
    QCOMPARE(main.IPClient.pending(), 1);
    for (const FakePupil* pupil : {&a, &b})
        QCOMPARE(pupil->connections()[0]->received, QByteArray("SetVNCValues,PORT,5901\r\n"));

    QCOMPARE(TPropertysLogic::vncActionLine(TPropertysLogic::DisablePasswords, 5900), QStringLiteral("SetVNCValues,UNLOCK,5900"));
    QCOMPARE(TPropertysLogic::vncActionLine(TPropertysLogic::EnablePasswords, 5900), QStringLiteral("SetVNCValues,LOCK,5900"));
    QCOMPARE(TPropertysLogic::vncActionLine(TPropertysLogic::StartWinVnc, 5900), QStringLiteral("SetVNCValues,START,5900"));
    QCOMPARE(settings->RunVncAction(TPropertysLogic::NoAction, 5900), 0);
}

void SettingsDialogTest::dialogLoadsOnceAndSavesOnClose()
{
    writeFile(settings->buttonsPath(), QStringLiteral("[F2]\r\nCaption=Netz\r\nRestrict=0000000000000000000101\r\n"));
    TMainObject& main = fixture->main;
    main.BasePort = BasePort;
    TPropertysDlg dialog(main);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Programmverwaltung"));
    auto* port = dialog.findChild<QLineEdit*>(QStringLiteral("Edit2"));
    auto* caption = dialog.findChild<QLineEdit*>(QStringLiteral("F2Caption"));
    auto* box = dialog.findChild<QListWidget*>(QStringLiteral("F2Box"));
    auto* serverType = dialog.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    auto* close = dialog.findChild<QPushButton*>(QStringLiteral("CloseButton"));
    QVERIFY(port && caption && box && serverType && close);
    QCOMPARE(port->text(), QString::number(BasePort));
    QCOMPARE(caption->text(), QStringLiteral("Netz"));
    QCOMPARE(box->count(), 22);
    QCOMPARE(box->item(19)->text(), QStringLiteral("Internet sperren"));
    QCOMPARE(box->item(19)->checkState(), Qt::Checked);
    QCOMPARE(box->item(21)->checkState(), Qt::Checked);
    QCOMPARE(serverType->currentIndex(), TPropertysLogic::LocalServerItem);

    // A message box that re-activates the dialog keeps what was typed.
    port->setText(QStringLiteral("abc"));
    caption->setText(QStringLiteral("Internet zu"));
    QEvent activation(QEvent::WindowActivate);
    QApplication::sendEvent(&dialog, &activation);
    QCOMPARE(port->text(), QStringLiteral("abc"));

    // A bad port keeps the dialog open; a good one saves and closes it with OK.
    dialog.show();
    close->click();
    QVERIFY(dialog.isVisible());
    QCOMPARE(fixture->prompt.errors.size(), 1);
    port->setText(QStringLiteral("45400"));
    close->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(main.NextStart().BasePort, 45400);
    QCOMPARE(ini(settings->buttonsPath()).readString("F2", "Caption", ""), std::string("Internet zu"));
    QCOMPARE(ini(settings->buttonsPath()).readString("F2", "Restrict", ""), std::string("0000000000000000000101"));
}

void SettingsDialogTest::saveButtonSaysSoAndKeepsTheFilesCodec_data()
{
    QTest::addColumn<QString>("fileText");
    QTest::addColumn<int>("shownItem");
    QTest::addColumn<int>("chosenItem"); // -1: left as shown
    QTest::addColumn<QString>("stored"); // empty: no key
    QTest::newRow("Tight (no key) stays Tight") << QString() << 3 << -1 << QString();
    QTest::newRow("a value outside the list stays") << QStringLiteral("coedc=7\r\n") << 3 << -1 << QStringLiteral("7");
    QTest::newRow("Hextile stays Hextile") << QStringLiteral("coedc=0\r\n") << 0 << -1 << QStringLiteral("0");
    QTest::newRow("RAW chosen over Tight") << QString() << 3 << 2 << QStringLiteral("2");
    QTest::newRow("CopyRect chosen") << QStringLiteral("coedc=0\r\n") << 0 << 4 << QStringLiteral("4");
}

void SettingsDialogTest::saveButtonSaysSoAndKeepsTheFilesCodec()
{
    QFETCH(QString, fileText);
    QFETCH(int, shownItem);
    QFETCH(int, chosenItem);
    QFETCH(QString, stored);
    writeFile(settings->vncPath(), QStringLiteral("[SETTINGS]\r\n") + fileText + QStringLiteral("Port=5901\r\n"));
    fixture->main.BasePort = BasePort;
    TPropertysDlg dialog(fixture->main);
    auto* codec = dialog.findChild<QComboBox*>(QStringLiteral("codecCombo"));
    QCOMPARE(codec->currentIndex(), shownItem);
    if (chosenItem >= 0)
        codec->setCurrentIndex(chosenItem);
    dialog.findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
    QCOMPARE(fixture->prompt.errors, QStringList());
    QCOMPARE(fixture->prompt.informations, QStringList{TPropertysLogic::SavedMessage});
    const std::optional<std::string> value = ini(settings->vncPath()).value("SETTINGS", "coedc");
    QCOMPARE(value ? QString::fromStdString(*value) : QString(), stored);
    QCOMPARE(ini(settings->vncPath()).readInteger("SETTINGS", "Port", -1), 5901);
}

// However tall the dialog (its VNC page makes it tall), each slider's marks and caption stand
// right at the slider, not spread over the page.
void SettingsDialogTest::sliderMarksStandRightBelowTheirSliders()
{
    TPropertysDlg dialog(fixture->main);
    dialog.resize(760, 900);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (const char* bar : {"TrackBar1", "TrackBar2"}) {
        const QString name = QString::fromLatin1(bar);
        auto* slider = dialog.findChild<QSlider*>(name);
        auto* caption = dialog.findChild<QLabel*>(name + QStringLiteral("Label"));
        const QRect sliderAt(slider->mapTo(&dialog, QPoint(0, 0)), slider->size());
        for (const char* mark : {"Low", "Mid", "High"}) {
            auto* label = dialog.findChild<QLabel*>(name + QLatin1String(mark));
            const int top = label->mapTo(&dialog, QPoint(0, 0)).y();
            QVERIFY2(top >= sliderAt.bottom() && top - sliderAt.bottom() <= 4, qPrintable(name + QLatin1String(mark)));
        }
        const QRect captionText(caption->mapTo(&dialog, caption->contentsRect().topLeft()),
            caption->fontMetrics().size(0, caption->text()));
        QVERIFY2(captionText.top() >= sliderAt.top() - 4 && captionText.top() <= sliderAt.bottom(), bar);
    }
}

QTEST_MAIN(SettingsDialogTest)
#include "SettingsDialogTest.moc"
