// Start and stop of the master under the offscreen platform: the first administrator, the sign-in
// dialog driven like a person (right, wrong, cancel), the servers started only after a sign-in and
// in their order, a broken database ending with its message, and the closing steps.
#include "FakePupilPc.h"
#include "TestDatabases.h"

#include "master/core/ConsoleHome.h"
#include "master/core/QuickButtonSettings.h"
#include "master/core/TVersion.h"
#include "master/core/TFirstAdminLogic.h"
#include "master/core/TLoginLogic.h"
#include "platform/ui/GermanTranslations.h"
#include "master/ui/TFirstAdminDlg.h"
#include "master/ui/screens/ScreenWindows.h"
#include "master/ui/TLoginDlg.h"
#include "master/ui/QtUserPrompt.h"
#include "master/ui/TMainFormDlg.h"
#include "master/ui/console/TActiveConnectDlg.h"
#include "master/ui/screens/TReceiveMessageDlg.h"
#include "master/ui/screens/TScreenShotViewGridDlg.h"
#include "master/tests/support/Seed.h"
#include "platform/HomeLock.h"
#include "platform/KeyStore.h"
#include "platform/SecretFile.h"
#include "platform/testing/ReachableProgramCopy.h"
#include "platform/testing/SystemTestUser.h"

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace varnel;
using namespace varnel::master;
using varnel::master::test::ScriptedPrompt;

namespace {

constexpr int BasePort = 43200; // this test's own ports: 43200 to 43204

// A server that only notes when it is started and stopped.
class RecordingServer : public MasterServer {
public:
    RecordingServer(QString name, QStringList& log) : serverName(std::move(name)), log(log) {}
    QString name() const override { return serverName; }
    void activate(const MasterPorts& ports) override
    {
        log << QStringLiteral("%1 %2 %3 %4").arg(serverName).arg(ports.ImageServer).arg(ports.IPServer).arg(ports.FtpServer);
    }
    void deactivate() override { log << QStringLiteral("stop ") + serverName; }

private:
    QString serverName;
    QStringList& log;
};

template <typename Dialog> Dialog* visibleDialog(QWidget& window)
{
    for (Dialog* dialog : window.findChildren<Dialog*>())
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

void writeIni(const QString& home, const QByteArray& extra = {})
{
    QFile file(home + QStringLiteral("/VarnelMaster.INI"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[CONNECT]\r\nTCPIPPort=" + QByteArray::number(BasePort) + "\r\n" + extra);
}

void createAdministrator(const QString& home, const QString& login, const QString& password)
{
    ScriptedPrompt prompt;
    TMainObject main(home, prompt);
    main.LoadSettings();
    main.OpenDatabase();
    QVERIFY(main.CreateAdministrator(login, password));
}

void type(QWidget& dialog, const char* field, const QString& text)
{
    auto* edit = dialog.findChild<QLineEdit*>(QLatin1String(field));
    QVERIFY2(edit, field);
    edit->clear();
    QTest::keyClicks(edit, text);
}

void click(QWidget& dialog, const char* name)
{
    auto* button = dialog.findChild<QPushButton*>(QLatin1String(name));
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Runs the built console with --create-admin CHEF on `home`; its exit code.
int createAdministratorIn(const QString& home)
{
    QProcess process;
    process.start(QStringLiteral(VARNEL_MASTER_EXE), {QStringLiteral("--home"), home, QStringLiteral("--create-admin"), QStringLiteral("Chef")});
    process.write("geheim\n");
    process.closeWriteChannel();
    return process.waitForFinished(30000) ? process.exitCode() : -1;
}

// The permission bits of `path` (with set-group-id), -1 when it is missing.
int modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

bool portIsClosed(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    return !socket.waitForConnected(500) && socket.error() == QAbstractSocket::ConnectionRefusedError;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

    QStringList serverLog;

    void installRecordingServers(TMainFormDlg& window)
    {
        serverLog.clear();
        MasterServerSet& servers = window.logic().servers();
        servers.ImageServer = std::make_unique<RecordingServer>(QStringLiteral("image"), serverLog);
        servers.IPServer = std::make_unique<RecordingServer>(QStringLiteral("command"), serverLog);
        servers.FtpServer = std::make_unique<RecordingServer>(QStringLiteral("ftp"), serverLog);
    }

    // A home with the administrator CHEF / GEHEIM and a main window on it, shown up to its sign-in.
    struct SignInReady {
        QTemporaryDir home;
        ScriptedPrompt prompt;
        std::unique_ptr<TMainFormDlg> window;
        TLoginDlg* login = nullptr;
    };
    void showUpToSignIn(SignInReady& console)
    {
        writeIni(console.home.path());
        createAdministrator(console.home.path(), QStringLiteral("CHEF"), QStringLiteral("GEHEIM"));
        console.window = std::make_unique<TMainFormDlg>(console.home.path(), console.prompt);
        installRecordingServers(*console.window);
        console.window->show();
        QTRY_VERIFY((console.login = visibleDialog<TLoginDlg>(*console.window)));
    }

private slots:
    void firstStartCreatesTheAdministratorAndSignsHimIn()
    {
        QTemporaryDir home;
        writeIni(home.path());
        ScriptedPrompt prompt;
        TMainFormDlg window(home.path(), prompt);
        installRecordingServers(window);
        QSignalSpy started(&window.logic(), &TMainFormLogic::started);
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Varnel - Master 2.0"));

        TFirstAdminDlg* admin = nullptr;
        QTRY_VERIFY((admin = visibleDialog<TFirstAdminDlg>(window)));
        type(*admin, "UserNameEdit", QStringLiteral("chef"));
        QCOMPARE(admin->findChild<QLineEdit*>(QStringLiteral("UserNameEdit"))->text(), QStringLiteral("CHEF"));
        type(*admin, "PasswordEdit", QStringLiteral("geheim"));
        type(*admin, "RepeatEdit", QStringLiteral("geheimx"));
        click(*admin, "CreateButton");
        QCOMPARE(prompt.informations, QStringList{AdminPasswordMismatchMessage});
        QVERIFY(admin->isVisible());
        type(*admin, "RepeatEdit", QStringLiteral("geheim"));
        click(*admin, "CreateButton");

        // The administrator has just typed the password twice: signed in, not asked again.
        QTRY_COMPARE(started.count(), 1);
        QVERIFY(!visibleDialog<TLoginDlg>(window));
        QCOMPARE(window.mainObject().SignedInUser.USR_IDENT, TMainObject::AdministratorIdent);
        QCOMPARE(window.mainObject().SignedInUser.USR_LOGINNAME, QStringLiteral("CHEF"));
        QCOMPARE(serverLog, (QStringList{QStringLiteral("image 43204 43200 43203"), QStringLiteral("command 43204 43200 43203"),
                                QStringLiteral("ftp 43204 43200 43203")}));
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("BasePortValue"))->text(), QStringLiteral("43200"));
        QVERIFY(!window.findChild<QLabel*>(QStringLiteral("AddressValue"))->text().isEmpty());
        QVERIFY(window.mainObject().ScreenshotTimer().isActive());

        // The quick buttons exist from the first start, as the settings dialog would save them,
        // and neither of the undefined ones lifts anything.
        const QuickButtonSettings buttons = QuickButtonSettings::read(
            home.filePath(QuickButtonSettings::FileName), QuickButtonSettings::ConsoleRestrictDefault);
        QCOMPARE(buttons.buttons[0].Caption, QStringLiteral("PC's sperren"));
        QCOMPARE(QString::fromStdString(buttons.buttons[0].Restrict.text()), QStringLiteral("0000000000000000001000"));
        QCOMPARE(buttons.buttons[1].Caption, QStringLiteral("WWW-Sperre"));
        QCOMPARE(buttons.buttons[1].Hint, QStringLiteral("Sperrt für alle PC's dieses Profils das Internet"));
        QCOMPARE(QString::fromStdString(buttons.buttons[1].Restrict.text()), QStringLiteral("0000000000000000000100"));
        for (const QuickButton& undefined : {buttons.buttons[2], buttons.buttons[3]}) {
            QCOMPARE(undefined.Caption, QStringLiteral("undefiniert"));
            QVERIFY(undefined.Add);
            QVERIFY(!undefined.Restrict.anySet());
        }

        // Buttons of windows not built into this program stay disabled; "Beenden" closes.
        const QStringList captions = {QStringLiteral("Hilfe"), QStringLiteral("Restriktionen"), QStringLiteral("Bildschirme"),
            QStringLiteral("SpeedBar"), QStringLiteral("Extras"), QStringLiteral("Clients"), QStringLiteral("Benutzer"),
            QStringLiteral("Information"), QStringLiteral("Beenden")};
        for (int i = 0; i < TMainFormDlg::ButtonCount; ++i) {
            QToolButton* button = window.button(TMainFormDlg::MainButton(i));
            QCOMPARE(button->text(), captions[i]);
            QCOMPARE(button->isEnabled(), i == 8);
        }
        test::seed::signedIn(window.mainObject().Connection(),
            {.clientIdent = QStringLiteral("{C}"), .address = QStringLiteral("127.0.0.5")});
        // "Clients beim Beenden des Masters freigeben" is on by default: the signed-in PC gets a
        // profile that lifts everything before the window closes.
        QVERIFY(window.mainObject().ResetOnClose);
        QTcpServer restrictionPort;
        QVERIFY(restrictionPort.listen(QHostAddress(QStringLiteral("127.0.0.5")), quint16(BasePort + 5)));
        QByteArray freeing;
        connect(&restrictionPort, &QTcpServer::newConnection, &restrictionPort, [&] {
            QTcpSocket* socket = restrictionPort.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [&freeing, socket] { freeing += socket->readAll(); });
        });
        QTest::mouseClick(window.button(TMainFormDlg::MainButton::Beenden), Qt::LeftButton);
        QTRY_VERIFY(!window.isVisible());
        QTRY_VERIFY(freeing.contains(QByteArray(22, '0')));
        QVERIFY(freeing.contains("Restrict"));
        QCOMPARE(serverLog.mid(3), (QStringList{QStringLiteral("stop ftp"), QStringLiteral("stop command"), QStringLiteral("stop image")}));
        QCOMPARE(window.mainObject().Connection().scalar(QStringLiteral("SELECT COUNT(*) FROM CONNECTED")).toInt(), 0);
        QVERIFY(QFile::exists(home.filePath(QStringLiteral("VarnelMaster.INI"))));
        QVERIFY(KeyStore(window.mainObject().registryRoot().toStdString())
                    .open(TMainObject::RegistryKeyPath.toStdString(), false)
                    ->readInteger("TCPIPPort")
                == BasePort);
    }

    void signInRefusesAWrongPasswordAndTakesTheRightOne()
    {
        SignInReady console;
        showUpToSignIn(console);
        TMainFormDlg& window = *console.window;
        ScriptedPrompt& prompt = console.prompt;
        QSignalSpy started(&window.logic(), &TMainFormLogic::started);
        TLoginDlg* login = console.login;
        QCOMPARE(login->windowTitle(), QStringLiteral("Varnel Master - Olvenza"));
        QCOMPARE(login->findChild<QLabel*>(QStringLiteral("HeadingLabel"))->text(), QStringLiteral("Programmanmeldung"));
        QVERIFY(!(login->windowFlags() & Qt::WindowCloseButtonHint));
        auto* password = login->findChild<QLineEdit*>(QStringLiteral("PasswordEdit"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(password->styleSheet().contains(QStringLiteral("lineedit-password-character: 42")));
        QTRY_COMPARE(QApplication::focusWidget(), login->findChild<QLineEdit*>(QStringLiteral("UserNameEdit")));

        // A wrong password: the message, the dialog stays with its texts, nothing listens yet.
        type(*login, "UserNameEdit", QStringLiteral("chef"));
        type(*login, "PasswordEdit", QStringLiteral("falsch"));
        click(*login, "LoginButton");
        QCOMPARE(prompt.informations.last(), SignInFailedMessage);
        QVERIFY(login->isVisible());
        QCOMPARE(password->text(), QStringLiteral("FALSCH"));
        QVERIFY(serverLog.isEmpty());

        // The right one, sent with Enter in the password field.
        type(*login, "PasswordEdit", QStringLiteral("geheim"));
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_COMPARE(started.count(), 1);
        QCOMPARE(window.mainObject().SignedInUser.USR_LOGINNAME, QStringLiteral("CHEF"));
    }

    void bildschirmeOpensTheGridInTheMainWindowAndBeendenClosesEveryWindow()
    {
        SignInReady console;
        showUpToSignIn(console);
        TMainFormDlg& window = *console.window;
        ScreenWindows screens(window);
        type(*console.login, "UserNameEdit", QStringLiteral("CHEF"));
        type(*console.login, "PasswordEdit", QStringLiteral("GEHEIM"));
        click(*console.login, "LoginButton");
        QTRY_VERIFY(window.logic().isStarted());
        TMainObject& main = window.mainObject();
        test::FakePupilPc pupil(QStringLiteral("127.0.0.5"), quint16(BasePort + 1));
        QVERIFY(pupil.listening());
        test::seed::signedIn(main.Connection(), {.clientIdent = QStringLiteral("{C}"), .room = QStringLiteral("Raum 1"),
                                                    .clientSign = QStringLiteral("PC05"), .address = QStringLiteral("127.0.0.5")});

        // A child of the main window, in its area; the first pictures are asked for at once.
        main.ImageRep = 10;
        QTest::mouseClick(window.button(TMainFormDlg::MainButton::Bildschirme), Qt::LeftButton);
        TScreenShotViewGridDlg* grid = screens.grid();
        QVERIFY(grid && grid->isVisible());
        QCOMPARE(grid->window(), &window);
        QVERIFY(window.mdiArea()->subWindowList().contains(qobject_cast<QMdiSubWindow*>(grid->parentWidget())));
        QTRY_COMPARE(pupil.lines, std::vector<std::string>{"GiveScreen,50"});
        QCOMPARE(grid->logic().panels().size(), std::size_t(1));
        QCOMPARE(main.ScreenshotTimer().interval(), 10000);
        auto* profiles = grid->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
        QCOMPARE(profiles->count(), 1);

        // Every press fills the profile box and sets the timer again.
        test::seed::profile(main.Connection(), QStringLiteral("{R}"), QStringLiteral("Mathe"));
        main.ImageRep = 20;
        QTest::mouseClick(window.button(TMainFormDlg::MainButton::Bildschirme), Qt::LeftButton);
        QCOMPARE(profiles->count(), 2);
        QCOMPARE(main.ScreenshotTimer().interval(), 20000);
        QTRY_COMPARE(pupil.lines.size(), std::size_t(2));

        // "Beenden": the grid and the dialogs of their own close with the main window, and the program ends.
        main.OpenClientMessage(QStringLiteral("Raum 1"), QStringLiteral("PC05"));
        QVERIFY(screens.messageDialog().isVisible());
        // PC05 is signed in: it is freed first (nothing listens on its restriction port).
        QSignalSpy ended(&window, &TMainFormDlg::endRequested);
        QTest::mouseClick(window.button(TMainFormDlg::MainButton::Beenden), Qt::LeftButton);
        QTRY_VERIFY(!window.isVisible());
        QVERIFY(!grid->isVisible());
        for (QWidget* topLevel : QApplication::topLevelWidgets())
            QVERIFY2(!topLevel->isVisible(), qPrintable(topLevel->objectName()));
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().first().toInt(), 0);
    }

    void theClassroomConsoleFitsTheMainWindowsArea()
    {
        // The main window opens at 1024 x 750; the console, maximised in its area, must show all its
        // buttons there (a wider console was cut off at the right, the close button with it).
        SignInReady console;
        showUpToSignIn(console);
        TMainFormDlg& window = *console.window;
        type(*console.login, "UserNameEdit", QStringLiteral("CHEF"));
        type(*console.login, "PasswordEdit", QStringLiteral("GEHEIM"));
        click(*console.login, "LoginButton");
        QTRY_VERIFY(window.logic().isStarted());
        QCOMPARE(window.size(), QSize(1024, 750));
        auto* classroom = new TActiveConnectDlg(window.mainObject());
        QMdiSubWindow* frame = window.mdiArea()->addSubWindow(classroom);
        frame->setWindowState(Qt::WindowMaximized);
        frame->show();
        QTRY_VERIFY(classroom->isVisible());
        QVERIFY2(frame->minimumSizeHint().width() <= window.mdiArea()->viewport()->width(),
            qPrintable(QStringLiteral("console %1, area %2")
                           .arg(frame->minimumSizeHint().width())
                           .arg(window.mdiArea()->viewport()->width())));
        QCOMPARE(frame->width(), window.mdiArea()->viewport()->width());
    }

    // Quick buttons the administrator has set are never replaced by the first start's.
    void quickButtonsOfTheHomeAreKept()
    {
        SignInReady console;
        QFile file(console.home.filePath(QuickButtonSettings::FileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[F1]\r\nCaption=Eigene\r\nRestrict=1\r\n");
        file.close();
        showUpToSignIn(console);
        const QuickButtonSettings buttons =
            QuickButtonSettings::read(file.fileName(), QuickButtonSettings::ConsoleRestrictDefault);
        QCOMPARE(buttons.buttons[0].Caption, QStringLiteral("Eigene"));
        QCOMPARE(buttons.buttons[1].Caption, QString());
    }

    void cancellingTheSignInEndsTheProgram()
    {
        SignInReady console;
        showUpToSignIn(console);
        TMainFormDlg& window = *console.window;
        TLoginDlg* login = console.login;
        QVERIFY(login);
        QSignalSpy ended(&window, &TMainFormDlg::endRequested);
        QVERIFY(!visibleDialog<TFirstAdminDlg>(window));
        click(*login, "CancelButton");
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(ended.first().first().toInt(), 0);
        QVERIFY(serverLog.isEmpty());
        QVERIFY(!window.logic().isStarted());
    }

    void brokenDatabaseEndsWithItsMessageAndNoPort()
    {
        QTemporaryDir home;
        writeIni(home.path());
        QDir(home.path()).mkpath(QStringLiteral("Daten/Default"));
        QFile damaged(home.filePath(QStringLiteral("Daten/Default/TABLARO.sqlite")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(4096, 'x'));
        damaged.close();
        ScriptedPrompt prompt;
        TMainFormDlg window(home.path(), prompt);
        installRecordingServers(window);
        QSignalSpy ended(&window, &TMainFormDlg::endRequested);
        window.show();
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = window.findChild<QMessageBox*>(QStringLiteral("DatabaseErrorBox"))));
        QVERIFY(box->text().startsWith(QStringLiteral("Fehler bei Versuch auf Datenbank zuzugreifen : \n")));
        QVERIFY(box->text().endsWith(QStringLiteral("\nDas Programm wird beendet.")));
        QVERIFY(box->text().size() > 80); // the engine's own error text stands between
        QVERIFY(!visibleDialog<TLoginDlg>(window));
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(ended.first().first().toInt(), 1);
        QVERIFY(serverLog.isEmpty());
        for (int port = BasePort; port <= BasePort + 4; ++port)
            QVERIFY(portIsClosed(port));
    }

    void emptyDatabaseFolderWithCancelledSettingsEnds()
    {
        QTemporaryDir home;
        writeIni(home.path(), "[DATABASE]\r\nDataBaseDir=\r\n");
        ScriptedPrompt prompt;
        TMainFormDlg window(home.path(), prompt);
        bool asked = false;
        window.setSettingsDialogFactory([&asked](TMainObject&, QWidget* owner) {
            asked = true;
            auto* dialog = new QDialog(owner);
            QTimer::singleShot(0, dialog, &QDialog::reject);
            return dialog;
        });
        QSignalSpy ended(&window, &TMainFormDlg::endRequested);
        window.show();
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(asked);
        QCOMPARE(ended.first().first().toInt(), 0);
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("Daten/Default/TABLARO.sqlite"))));
    }

    void closingStaysOpenWhenTheSessionsRowsCannotBeDeleted()
    {
        SignInReady console;
        showUpToSignIn(console);
        TMainFormDlg& window = *console.window;
        ScriptedPrompt& prompt = console.prompt;
        TLoginDlg* login = console.login;
        QVERIFY(login);
        type(*login, "UserNameEdit", QStringLiteral("CHEF"));
        type(*login, "PasswordEdit", QStringLiteral("GEHEIM"));
        click(*login, "LoginButton");
        QTRY_VERIFY(window.logic().isStarted());

        db::Database& db = window.mainObject().Connection();
        test::seed::signedIn(db, {.clientIdent = QStringLiteral("{C}")});
        db.execute(QStringLiteral("DROP TABLE DADUVIVUVARU"));
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(prompt.errors.size(), 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CONNECTED")).toInt(), 1);

        window.mainObject().DelByTeacher = false;
        QVERIFY(window.close());
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CONNECTED")).toInt(), 0);
    }

    void refusesSettingsItCannotUse_data()
    {
        QTest::addColumn<QByteArray>("basePort");
        QTest::addColumn<bool>("iniIsAFolder");
        QTest::addColumn<QString>("message"); // empty: the start goes on to the sign-in
        const auto portRefused = [](int port) { return BasePortRefusedMessage.arg(port).arg(port + 10); };
        QTest::newRow("base port -1") << QByteArray("-1") << false << portRefused(-1);
        QTest::newRow("base port 0") << QByteArray("0") << false << portRefused(0);
        QTest::newRow("firewall port beyond 65535") << QByteArray("65526") << false << portRefused(65526);
        QTest::newRow("the highest base port") << QByteArray("65525") << false << QString();
        QTest::newRow("the lowest base port") << QByteArray("1") << false << QString();
        QTest::newRow("a settings file that cannot be read") << QByteArray("43200") << true
                                                             << SettingsUnreadableMessage.left(22);
    }

    void refusesSettingsItCannotUse()
    {
        QFETCH(QByteArray, basePort);
        QFETCH(bool, iniIsAFolder);
        QFETCH(QString, message);
        QTemporaryDir home;
        const QString ini = home.filePath(QStringLiteral("VarnelMaster.INI"));
        if (iniIsAFolder) {
            QVERIFY(QDir(home.path()).mkpath(QStringLiteral("VarnelMaster.INI")));
        } else {
            QFile file(ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[CONNECT]\r\nTCPIPPort=" + basePort + "\r\n");
        }
        ScriptedPrompt prompt;
        TMainFormDlg window(home.path(), prompt);
        installRecordingServers(window);
        QSignalSpy ended(&window, &TMainFormDlg::endRequested);
        window.show();
        if (message.isEmpty()) {
            QTRY_VERIFY(visibleDialog<TFirstAdminDlg>(window));
            return;
        }
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = window.findChild<QMessageBox*>(QStringLiteral("DatabaseErrorBox"))));
        QVERIFY2(box->text().startsWith(QtUserPrompt::displayText(message)), qPrintable(box->text()));
        QVERIFY(box->text().endsWith(QStringLiteral("\nDas Programm wird beendet.")));
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(ended.first().first().toInt(), 1);
        QVERIFY(serverLog.isEmpty());
        // Nothing was made from defaults: no database.
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("Daten/Default/TABLARO.sqlite"))));
    }

    void aFailedSaveOnCloseIsReported()
    {
        SignInReady console;
        showUpToSignIn(console);
        type(*console.login, "UserNameEdit", QStringLiteral("CHEF"));
        type(*console.login, "PasswordEdit", QStringLiteral("GEHEIM"));
        click(*console.login, "LoginButton");
        QTRY_VERIFY(console.window->logic().isStarted());
        // The settings file cannot be replaced: a folder of that name stands in its place.
        const QString ini = console.home.filePath(QStringLiteral("VarnelMaster.INI"));
        QVERIFY(QFile::remove(ini));
        QVERIFY(QDir(console.home.path()).mkpath(QStringLiteral("VarnelMaster.INI/inside")));
        QVERIFY(console.window->close());
        QCOMPARE(console.prompt.errors.size(), 1);
        QVERIFY2(console.prompt.errors[0].startsWith(SettingsNotSavedMessage.arg(ini, QString()).left(40)),
            qPrintable(console.prompt.errors[0]));
    }

    void theHomeAndTheDatabaseAreTheOwnersOnly()
    {
        QTemporaryDir parent;
        const QString home = parent.filePath(QStringLiteral("new/home"));
        QCOMPARE(createAdministratorIn(home), 0);
        const auto mode = [](const QString& path) { return modeOf(path) & 0777; };
        QCOMPARE(mode(parent.filePath(QStringLiteral("new"))), 0700);
        QCOMPARE(mode(home), 0700);
        QCOMPARE(mode(home + QStringLiteral("/Daten/Default")), 0700);
        QCOMPARE(mode(home + QStringLiteral("/Daten/Default/TABLARO.sqlite")), 0600);
        for (const char* log : {"-wal", "-shm"}) {
            const QString file = home + QStringLiteral("/Daten/Default/TABLARO.sqlite") + QLatin1String(log);
            if (QFile::exists(file))
                QCOMPARE(mode(file), 0600);
        }
    }

    // The ports taken by another program: one German message naming each port, the end, and
    // nothing left listening.
    void portsTakenByAnotherProgramEndTheConsole()
    {
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::Any, quint16(BasePort)));
        SignInReady console;
        writeIni(console.home.path());
        createAdministrator(console.home.path(), QStringLiteral("CHEF"), QStringLiteral("GEHEIM"));
        console.window = std::make_unique<TMainFormDlg>(console.home.path(), console.prompt);
        QSignalSpy ended(console.window.get(), &TMainFormDlg::endRequested);
        console.window->show();
        QTRY_VERIFY((console.login = visibleDialog<TLoginDlg>(*console.window)));
        type(*console.login, "UserNameEdit", QStringLiteral("chef"));
        type(*console.login, "PasswordEdit", QStringLiteral("geheim"));
        click(*console.login, "LoginButton");
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = console.window->findChild<QMessageBox*>(QStringLiteral("DatabaseErrorBox"))));
        QVERIFY2(box->text().startsWith(PortsRefusedMessage + QLatin1Char('\n')), qPrintable(box->text()));
        QVERIFY2(box->text().contains(QStringLiteral("Port %1 kann nicht geöffnet werden: Die Adresse wird bereits verwendet").arg(BasePort)),
            qPrintable(box->text()));
        QVERIFY(!box->text().contains(QStringLiteral("already")));
        QCOMPARE(console.window->findChildren<QMessageBox*>().size(), 1);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(ended.first().first().toInt(), 1);
        for (int port = BasePort + 3; port <= BasePort + 4; ++port)
            QVERIFY(portIsClosed(port));
    }

    // A second console on a home one already runs on ends with a message that names who runs the
    // first; printing the version needs no display either.
    void aSecondConsoleOnTheHomeEndsAndSaysWhoRunsIt()
    {
        QTemporaryDir home;
        writeIni(home.path());
        QProcessEnvironment withoutDisplay = QProcessEnvironment::systemEnvironment();
        withoutDisplay.remove(QStringLiteral("DISPLAY"));
        withoutDisplay.remove(QStringLiteral("WAYLAND_DISPLAY"));
        withoutDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess first;
        first.setProcessEnvironment(withoutDisplay);
        first.start(QStringLiteral(VARNEL_MASTER_EXE), {QStringLiteral("--home"), home.path()});
        QVERIFY(first.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(HomeLock::holderOf(QFile::encodeName(home.path()).toStdString()), long(first.processId()), 30000);

        withoutDisplay.remove(QStringLiteral("QT_QPA_PLATFORM"));
        QProcess second;
        second.setProcessEnvironment(withoutDisplay);
        second.start(QStringLiteral(VARNEL_MASTER_EXE), {QStringLiteral("--home"), home.path()});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 1);
        const QString said = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(said.contains(ConsoleRunningMessage.arg(QString::fromStdString(HomeLock::currentUserName())).arg(first.processId())),
            qPrintable(said));
        QVERIFY(said.contains(ProgramEndsMessage));
        first.kill();
        first.waitForFinished();

        QProcess version;
        version.setProcessEnvironment(withoutDisplay);
        version.start(QStringLiteral(VARNEL_MASTER_EXE), {QStringLiteral("--version")});
        QVERIFY(version.waitForFinished(30000));
        QCOMPARE(version.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(version.readAllStandardOutput()),
            QStringLiteral("VarnelMaster %1 (%2)\n").arg(TVersion().VersionText(), TVersion::ProductName));
    }

    // A home shared with a group (set-group-id, the group's rwx, others nothing): what the console
    // makes there, and what this user copied in owner-only, is the group's and nobody else's.
    void aSharedHomeIsTheGroupsAndNobodyElses()
    {
        QTemporaryDir parent;
        const QString home = parent.filePath(QStringLiteral("store"));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Daten/alt")));
        QFile copied(home + QStringLiteral("/Daten/alt/Rooms.rom"));
        QVERIFY(copied.open(QIODevice::WriteOnly));
        copied.close();
        QVERIFY(::chmod(QFile::encodeName(copied.fileName()).constData(), 0600) == 0);
        QVERIFY(::chmod(QFile::encodeName(home + QStringLiteral("/Daten/alt")).constData(), 0700) == 0);
        QVERIFY(::chmod(QFile::encodeName(home).constData(), 02770) == 0);
        QCOMPARE(createAdministratorIn(home), 0);
        const auto mode = modeOf;
        QCOMPARE(mode(home + QStringLiteral("/Daten")), 02770);
        QCOMPARE(mode(home + QStringLiteral("/Daten/Default")), 02770);
        QCOMPARE(mode(home + QStringLiteral("/Daten/Default/TABLARO.sqlite")), 0660);
        QCOMPARE(mode(home + QStringLiteral("/Daten/alt")), 02770);
        QCOMPARE(mode(copied.fileName()), 0660);
        // Its secrets are the group's to read, as every teacher's console reads them.
        ScriptedPrompt prompt;
        TMainObject main(home, prompt);
        main.SetDatabasePassword(QStringLiteral("geheim"));
        const int secret = mode(home + QLatin1Char('/') + TMainObject::PasswordFileName);
        QVERIFY((secret & 0040) != 0 && (secret & 0007) == 0);
        QCOMPARE(QString::fromStdString(readSecretFile(QFile::encodeName(home + QLatin1Char('/') + TMainObject::PasswordFileName).toStdString())),
            QStringLiteral("geheim\n"));
    }

    // The teachers' store as one member may set it against another before her console starts:
    // links under the database's names to her own files, a lock file with a false holder, and the
    // store held by a process of his. Her console changes nothing outside the store, and names
    // the real holder of the store, whatever a file says.
    void aMemberOfTheStoreTurnsNothingAgainstAnotherTeacher()
    {
        const testing::SystemTestUser teacher("storeteacher"), member("storemember");
        const QString group = QStringLiteral("vtteachers%1").arg(::getpid());
        const auto quietly = [](const QString& program, const QStringList& arguments) {
            QProcess process;
            process.start(program, arguments);
            return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        };
        quietly(QStringLiteral("groupdel"), {group}); // left by a crashed run of the same id
        QCOMPARE(quietly(QStringLiteral("groupadd"), {group}), 0);
        const auto removeGroup = qScopeGuard([&] { quietly(QStringLiteral("groupdel"), {group}); });
        for (const testing::SystemTestUser* user : {&teacher, &member})
            QCOMPARE(quietly(QStringLiteral("usermod"), {QStringLiteral("-a"), QStringLiteral("-G"), group,
                                                                   QString::fromStdString(user->name())}),
                     0);
        const testing::ReachableProgramCopy console(VARNEL_MASTER_EXE);
        QTemporaryDir parent;
        QCOMPARE(::chmod(QFile::encodeName(parent.path()).constData(), 0711), 0);
        const QString store = parent.filePath(QStringLiteral("store"));
        QVERIFY(QDir().mkpath(store));
        const QByteArray storePath = QFile::encodeName(store);
        QCOMPARE(::chown(storePath.constData(), 0, ::getgrnam(group.toLocal8Bit().constData())->gr_gid), 0);
        QCOMPARE(::chmod(storePath.constData(), 02770), 0);

        // Runs `command` as `user` with his groups; with `input` on its standard input.
        const auto as = [&](const testing::SystemTestUser& user, QStringList command, QProcess& process) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("HOME"), QString::fromStdString(user.home()));
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            process.setProcessEnvironment(environment);
            process.setWorkingDirectory(QStringLiteral("/"));
            const QString name = QString::fromStdString(user.name());
            command.prepend(QStringLiteral("--"));
            command.prepend(QStringLiteral("--init-groups"));
            command.prepend(QStringLiteral("--regid=") + name);
            command.prepend(QStringLiteral("--reuid=") + name);
            process.start(QStringLiteral("setpriv"), command);
        };
        const auto createAdmin = [&](const QString& login, QString* said = nullptr) {
            QProcess process;
            as(teacher, {QString::fromStdString(console.path().string()), QStringLiteral("--home"), store,
                         QStringLiteral("--create-admin"), login},
               process);
            process.write("geheim\n");
            process.closeWriteChannel();
            const bool ended = process.waitForFinished(30000);
            if (said)
                *said = QString::fromUtf8(process.readAllStandardError());
            return ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        };
        QCOMPARE(createAdmin(QStringLiteral("Chef")), 0);

        const QString home = QString::fromStdString(teacher.home());
        const QString privateFile = home + QStringLiteral("/geheim.txt");
        {
            QFile file(privateFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("nur ihres");
        }
        QCOMPARE(::chown(QFile::encodeName(privateFile).constData(), teacher.uid(), teacher.gid()), 0);
        QCOMPARE(::chmod(QFile::encodeName(privateFile).constData(), 0600), 0);
        const QString bashrc = home + QStringLiteral("/.bashrc");
        QVERIFY(QFileInfo::exists(bashrc));
        struct stat before[2] {};
        QCOMPARE(::stat(QFile::encodeName(bashrc).constData(), &before[0]), 0);
        QCOMPARE(::stat(QFile::encodeName(privateFile).constData(), &before[1]), 0);

        const int homeMode = modeOf(home);
        const QString database = store + QStringLiteral("/Daten/Default/TABLARO.sqlite");
        const QStringList planted = {bashrc, database + QStringLiteral("-journal"), privateFile, database + QStringLiteral("-shm"),
                                     home, store + QStringLiteral("/Daten/alt"), bashrc, store + QStringLiteral("/FTPLog.txt"),
                                     privateFile, store + QStringLiteral("/VarnelMaster.ftppass")};
        for (qsizetype i = 0; i < planted.size(); i += 2) {
            QProcess link;
            as(member, {QStringLiteral("ln"), QStringLiteral("-s"), planted[i], planted[i + 1]}, link);
            QVERIFY(link.waitForFinished(30000));
            QCOMPARE(link.exitCode(), 0);
        }
        QProcess forge;
        as(member, {QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("echo '%1 1' > '%2/VarnelMaster.lock'").arg(QString::fromStdString(teacher.name()), store)},
           forge);
        QVERIFY(forge.waitForFinished(30000));
        QCOMPARE(forge.exitCode(), 0);

        // The store held by the member's own process: her console says who holds it.
        QProcess holder;
        as(member, {QStringLiteral("flock"), QStringLiteral("-n"), QStringLiteral("-o"), store, QStringLiteral("cat")}, holder);
        QVERIFY(holder.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(HomeLock::holderOf(storePath.toStdString()), long(holder.processId()), 30000);
        QString said;
        QCOMPARE(createAdmin(QStringLiteral("Zweiter"), &said), 1);
        QVERIFY2(said.contains(ConsoleRunningMessage.arg(QString::fromStdString(member.name())).arg(holder.processId())),
                 qPrintable(said));
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(30000));

        // Released: her console takes the store whatever the lock file says, and opens the
        // database, which follows none of the links.
        QCOMPARE(createAdmin(QStringLiteral("Zweiter"), &said), 1);
        QVERIFY2(!said.contains(ConsoleRunningMessage.left(20)), qPrintable(said));
        struct stat after[2] {};
        QCOMPARE(::stat(QFile::encodeName(bashrc).constData(), &after[0]), 0);
        QCOMPARE(::stat(QFile::encodeName(privateFile).constData(), &after[1]), 0);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(after[i].st_mode, before[i].st_mode);
            QCOMPARE(after[i].st_gid, before[i].st_gid);
        }
        QCOMPARE(modeOf(home), homeMode); // the link to her folder led nowhere either

        // Her console's start writes its FTP log into the store: not through his link into her
        // .bashrc (its lines carry what an FTP peer sends); the log stops and says so.
        const auto fileContent = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
        };
        const QByteArray bashrcBefore = fileContent(bashrc);
        QProcess started;
        as(teacher, {QString::fromStdString(console.path().string()), QStringLiteral("--home"), store}, started);
        QVERIFY(started.waitForStarted());
        const auto stopStarted = qScopeGuard([&] {
            started.kill();
            started.waitForFinished(30000);
        });
        QByteArray startSaid;
        QTRY_VERIFY2_WITH_TIMEOUT((startSaid += started.readAllStandardError()).contains("FTPLog.txt\" is stopped"),
                                  startSaid.constData(), 30000);
        QVERIFY2(startSaid.contains("ist ein Link"), startSaid.constData());
        QCOMPARE(fileContent(bashrc), bashrcBefore);
        QCOMPARE(fileContent(privateFile), QByteArray("nur ihres")); // nor was the FTP password's link written
        QCOMPARE(::stat(QFile::encodeName(bashrc).constData(), &after[0]), 0);
        QCOMPARE(after[0].st_mode, before[0].st_mode);
    }

    void qtSpeaksGerman()
    {
        QVERIFY(loadGermanTranslations(*QCoreApplication::instance()));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    }

    void createAdminFromAScript()
    {
        QTemporaryDir home;
        const auto run = [&](const QStringList& arguments, const QByteArray& input) {
            QProcess process;
            process.start(QStringLiteral(VARNEL_MASTER_EXE), arguments);
            process.write(input);
            process.closeWriteChannel();
            process.waitForFinished(30000);
            return process.exitCode();
        };
        const QStringList arguments = {QStringLiteral("--home"), home.path(), QStringLiteral("--create-admin"), QStringLiteral("Chef")};
        QCOMPARE(run(arguments, "\n"), 1); // an empty password is refused
        QCOMPARE(run(arguments, "geheim\r\n"), 0);
        QCOMPARE(run(arguments, "anders\n"), 1); // once only
        ScriptedPrompt prompt;
        TMainObject main(home.path(), prompt);
        main.LoadSettings();
        main.OpenDatabase();
        QCOMPARE(main.Users().FindSignIn(QStringLiteral("CHEF"), QStringLiteral("GEHEIM")), TMainObject::AdministratorIdent);
        QCOMPARE(main.Users().FindSignIn(QStringLiteral("CHEF"), QStringLiteral("ANDERS")), QString());
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
