// The replacement start menu on a private X display with the X11 workstation lock: a profile's
// program rows and "START," rows give exactly their items, tags and icons; the desktop's panel is
// hidden and the agent's start button stands at the bottom left; an item opens its desktop entry as
// a pupil of the system (a user made for the test); "PC herunterfahren" asks, does nothing on
// Cancel, and on Yes blocks the keyboard and powers off through a fake logind, although the master
// cannot be reached.
#include "client/core/MissingProgramsReporter.h"
#include "client/core/ProgramLocator.h"
#include "client/core/ReplacementStartMenu.h"
#include "client/tests/PrivateDisplayMain.h"
#include "client/ui/StartButton.h"
#include "client/ui/StartMenuServices.h"
#include "common/Cp1252.h"
#include "common/MissingProgramsLine.h"
#include "common/RestrictionProfile.h"
#include "platform/DesktopProgramStarter.h"
#include "platform/LogindSystemPower.h"
#include "platform/PupilSession.h"
#include "platform/UserSessionLauncher.h"
#include "platform/testing/PrivateBus.h"
#include "platform/testing/RecordingProgramStarter.h"
#include "platform/testing/SystemTestUser.h"
#include "platform/testing/X11TestUser.h"
#include "platform/testing/WindowProperty.h"
#include "platform/testing/X11WindowManager.h"
#include "platform/x11/X11WorkstationLock.h"

#include <QAbstractButton>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>

#include <sys/stat.h>

using namespace varnel;
using namespace varnel::client;
using varnel::testing::windowProperty;
using varnel::testing::RecordingProgramStarter;
using varnel::testing::SystemTestUser;
using varnel::testing::X11TypedWindow;

namespace {

class FakeLogindManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    int powerOffs = 0;
public slots:
    void PowerOff(bool) { ++powerOffs; }
    void Reboot(bool) {}
};

// Programs of the pupil PC: desktop entries with their icons, in a folder everyone may read.
class ProgramFolder {
public:
    ProgramFolder()
    {
        // The system's: nobody but root may change what lies here.
        ::chmod(folder_.path().toLocal8Bit(), 0755);
        writeIcon(QStringLiteral("rechner.png"), Qt::red);
        writeIcon(QStringLiteral("editor.png"), Qt::blue);
        // The calculator writes down who started it, in a folder of its own that everyone may write.
        QDir().mkdir(marks_.path());
        ::chmod(marks_.path().toLocal8Bit(), 0777);
        const QString script = path(QStringLiteral("rechner.sh"));
        writeText(script, QStringLiteral("#!/bin/sh\nid -u > %1/started-by\n").arg(marks_.path()));
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                          | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        writeEntry(QStringLiteral("Rechner.desktop"), script, path(QStringLiteral("rechner.png")));
        writeEntry(QStringLiteral("Editor.desktop"), QStringLiteral("/bin/true"), path(QStringLiteral("editor.png")));
        writeEntry(QStringLiteral("Kaputt.desktop"), QStringLiteral("/no/such/program"), path(QStringLiteral("editor.png")));
    }

    QString path(const QString& name) const { return folder_.filePath(name); }
    std::string entry(const char* name) const { return path(QString::fromLatin1(name)).toStdString(); }
    QString startedBy() const { return marks_.filePath(QStringLiteral("started-by")); }

    static void writeText(const QString& file, const QString& text)
    {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(text.toUtf8());
    }
private:
    void writeIcon(const QString& name, Qt::GlobalColor colour)
    {
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(colour);
        icon.save(path(name));
    }
    void writeEntry(const QString& name, const QString& program, const QString& icon)
    {
        writeText(path(name), QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nIcon=%3\n")
                                  .arg(name.chopped(8), program, icon));
    }

    QTemporaryDir folder_;
    QTemporaryDir marks_;
};

// The start menu with a recording program starter and the power-off through (fake) logind.
struct RecordedMenu {
    explicit RecordedMenu(WorkstationLock& lock, std::function<bool()> sendLogout = [] { return true; })
        : services({lock, starter, power, std::move(sendLogout)})
    {
    }
    StartMenuServices* operator->() { return &services; }

    RecordingProgramStarter starter;
    LogindSystemPower power;
    StartMenuServices services;
};

QColor iconColour(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage().pixelColor(8, 8);
}

} // namespace

class StartMenuTest : public QObject {
    Q_OBJECT
public:
    explicit StartMenuTest(std::string display) : display_(std::move(display)) {}

private slots:
    void initTestCase()
    {
        bus_ = std::make_unique<varnel::testing::PrivateBus>();
        QDBusConnection logind = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("logind"));
        QVERIFY(logind.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind_, QDBusConnection::ExportAllSlots));
        QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));
        X11WorkstationLock::Options options;
        options.display = display_;
        lock_ = std::make_unique<X11WorkstationLock>(options);
    }

    void cleanupTestCase()
    {
        lock_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
        bus_.reset();
    }

    void aProfileGivesItsShortcutsASeparatorAndTheShutdown()
    {
        ProgramFolder programs;
        RecordedMenu menu(*lock_);
        X11TypedWindow panel(display_, "_NET_WM_WINDOW_TYPE_DOCK", 0, 994);

        RestrictionProfile::Content content;
        content.menuPrograms = {programs.entry("Rechner.desktop"), programs.entry("Kaputt.desktop"), "/bin/true",
                                programs.entry("Editor.desktop")};
        TreeList profile = RestrictionProfile::build(content);
        // A start row between the shortcuts: it gets no item and no tag.
        profile.rows.insert(profile.rows.begin() + RestrictionProfile::FirstProgramRow, TreeNode{});
        profile.rows[RestrictionProfile::FirstProgramRow].setValue(0, "START," + programs.entry("Editor.desktop"));
        menu->logic().BuildProfileStartMenu(profile);

        QCOMPARE(menu->logic().MenuList(), (std::vector<std::string>{programs.entry("Rechner.desktop"), programs.entry("Kaputt.desktop"),
                                                                   "/bin/true", programs.entry("Editor.desktop")}));
        QCOMPARE(menu->logic().items(), (std::vector<StartMenuItem>{{"Rechner", 0, 0}, {"Editor", 1, 3}, {"-", -1, 9998},
                                                                  {"PC herunterfahren", 2, 9999}}));
        QCOMPARE(menu->ImageList1().size(), 3);
        QCOMPARE(iconColour(menu->ImageList1()[0]), QColor(Qt::red));
        QCOMPARE(iconColour(menu->ImageList1()[1]), QColor(Qt::blue));
        const QList<QAction*> actions = menu->ReplaceMenu().actions();
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions[0]->text(), QStringLiteral("Rechner"));
        QCOMPARE(iconColour(actions[1]->icon()), QColor(Qt::blue));
        QVERIFY(actions[2]->isSeparator());
        QCOMPARE(actions[3]->text(), QStringLiteral("PC herunterfahren"));

        // The desktop's panel goes, the agent's start button takes its place.
        QTRY_VERIFY(!panel.isMapped());
        QCOMPARE(menu->startButtons().size(), std::size_t(QGuiApplication::screens().size()));
        StartButton& button = *menu->startButtons().front();
        QTRY_VERIFY(button.isVisible());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(button.geometry().bottomLeft(), screen.bottomLeft());

        actions[1]->trigger();
        QTRY_COMPARE(menu.starter.opened, std::vector<std::string>{programs.entry("Editor.desktop")});

        // The next profile without the menu switches it off.
        menu->logic().switchOff();
        QVERIFY(menu->startButtons().empty());
        QTRY_VERIFY(panel.isMapped());
    }

    void onlyStartRowsGiveJustTheShutdown()
    {
        RecordedMenu menu(*lock_);
        RestrictionProfile::Content content;
        content.startProgram = "/bin/true";
        menu->logic().BuildProfileStartMenu(RestrictionProfile::build(content));
        QCOMPARE(menu->logic().items(), (std::vector<StartMenuItem>{{"-", -1, 9998}, {"PC herunterfahren", 0, 9999}}));
        menu->logic().switchOff();
    }

    void aLessonsProgramWithoutIconIsLeftOutAndItsMenuGoesWithTheTask()
    {
        ProgramFolder programs;
        RecordedMenu menu(*lock_);
        TreeList PrgTree;
        for (const auto& [caption, entry] : {std::pair{"Taschenrechner", "Rechner.desktop"}, std::pair{"Kaputt", "Kaputt.desktop"},
                                            std::pair{"Texte", "Editor.desktop"}}) {
            TreeNode& row = PrgTree.addRow(caption);
            row.setValue(1, programs.entry(entry));
        }
        menu->logic().BuildLessonStartMenu(PrgTree);
        QCOMPARE(menu->logic().items(), (std::vector<StartMenuItem>{{"Taschenrechner", 0, 0}, {"Texte", 1, 2},
                                                                  {"-", -1, 9998}, {"PC herunterfahren", 2, 9999}}));
        // Handed in: the lesson's menu and its start button go.
        menu->logic().endLessonStartMenu();
        QVERIFY(!menu->logic().isOn());
        QVERIFY(menu->startButtons().empty());

        // Over a profile's menu: that menu comes back; a second end changes nothing.
        RestrictionProfile::Content content;
        content.menuPrograms = {programs.entry("Editor.desktop")};
        menu->logic().BuildProfileStartMenu(RestrictionProfile::build(content));
        menu->logic().BuildLessonStartMenu(PrgTree);
        for (int end = 0; end < 2; ++end) {
            menu->logic().endLessonStartMenu();
            QCOMPARE(menu->logic().items(), (std::vector<StartMenuItem>{{"Editor", 0, 0}, {"-", -1, 9998},
                                                                      {"PC herunterfahren", 1, 9999}}));
        }
        QCOMPARE(menu->startButtons().size(), std::size_t(QGuiApplication::screens().size()));
        menu->logic().switchOff();
    }

    // The teacher chose the programs on another PC, some from the homes of pupils. Only what nobody
    // but root can change is offered: the stored entry when it is so, else the system's entry of
    // the same name, named as the desktop names it in the pupil's language. What he planted in his
    // home or his own application folder, what another pupil keeps in his, an entry anyone may
    // write and a link into a home count as missing, and the master hears of them.
    void onlyEntriesThePupilCannotChangeAreOffered()
    {
        ProgramFolder programs;
        ProgramFolder::writeText(programs.path(QStringLiteral("Notiz.desktop")),
                                 QStringLiteral("[Desktop Entry]\nType=Application\nName=Notes\nName[de]=Notiz Übung\n"
                                                "Name[fr]=Bloc-notes\nExec=/bin/true\n"));
        ProgramFolder::writeText(programs.path(QStringLiteral("Offen.desktop")),
                                 QStringLiteral("[Desktop Entry]\nType=Application\nName=Offen\nExec=/bin/true\n"));
        QVERIFY(::chmod(programs.path(QStringLiteral("Offen.desktop")).toLocal8Bit(), 0666) == 0);
        SystemTestUser pupil("menu");
        const QString home = QString::fromStdString(pupil.home());
        // The pupil's own entries: each starts what he likes (here /bin/true stands for a terminal).
        for (const char* planted : {"/.local/share/applications/Terminal.desktop", "/Desktop/Terminal.desktop",
                                    "/Desktop/Rechner.desktop"}) {
            const QString file = home + QLatin1String(planted);
            QVERIFY(QDir().mkpath(QFileInfo(file).path()));
            ProgramFolder::writeText(file, QStringLiteral("[Desktop Entry]\nType=Application\nName=Mein\nExec=/bin/true\n"));
        }
        QVERIFY(QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QString::fromStdString(pupil.name()), home}) == 0);
        // Another pupil's entry, which this one cannot change but its owner can.
        SystemTestUser other("menu2");
        const QString otherHome = QString::fromStdString(other.home());
        QVERIFY(QDir().mkpath(otherHome + QStringLiteral("/Desktop")));
        ProgramFolder::writeText(otherHome + QStringLiteral("/Desktop/Terminal.desktop"),
                                 QStringLiteral("[Desktop Entry]\nType=Application\nName=Seins\nExec=/bin/true\n"));
        QVERIFY(QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QString::fromStdString(other.name()), otherHome}) == 0);
        QVERIFY(QFile::link(home + QStringLiteral("/Desktop/Terminal.desktop"), programs.path(QStringLiteral("Verweis.desktop"))));

        const PupilSession session = PupilSession::fromEnvironment(
            PupilSession::handOver(pupil.name(), {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "de_DE.UTF-8"}}));
        ProgramLocator::Folders folders = ProgramLocator::ofSession(session);
        folders.applicationFolders = {QDir(programs.path({})).path().toStdString()}; // the system's
        RecordingProgramStarter starter;
        LogindSystemPower power;
        StartMenuServices::Parts parts{*lock_, starter, power, [] { return true; }};
        parts.programFolders = folders;
        StartMenuServices menu(parts);
        // What the master hears: each build's missing programs, nothing once the menu is off.
        const std::string ident = "{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}";
        std::vector<std::string> sent;
        MissingProgramsReporter reporter(menu.logic(), [&] { return ident; }, [&](const std::string& line) {
            sent.push_back(line);
            return true;
        });

        RestrictionProfile::Content content;
        content.menuPrograms = {otherHome.toStdString() + "/Desktop/Terminal.desktop", home.toStdString() + "/Desktop/Rechner.desktop",
                                QFileInfo(home).path().toStdString() + "/schueler1/Desktop/Notiz.desktop",
                                programs.entry("Offen.desktop"),
                                programs.entry("Verweis.desktop"), "/usr/share/applications/Fehlt-hier.desktop"};
        for (std::string& program : content.menuPrograms)
            program = utf8ToCp1252(program);
        menu.logic().BuildProfileStartMenu(RestrictionProfile::build(content));

        QCOMPARE(menu.logic().items(), (std::vector<StartMenuItem>{{"Rechner", 0, 1}, {"Notiz Übung", 1, 2}, {"-", -1, 9998},
                                                                 {"PC herunterfahren", 2, 9999}}));
        QCOMPARE(menu.logic().MenuList()[1], programs.entry("Rechner.desktop"));
        QCOMPARE(menu.logic().MenuList()[2], programs.entry("Notiz.desktop"));
        const std::vector<std::string> missing{"Terminal", "Offen", "Verweis", "Fehlt-hier"};
        QCOMPARE(menu.logic().missingPrograms(), missing);
        QCOMPARE(sent, std::vector<std::string>{MissingProgramsLine::write(ident, missing)});
        reporter.signedIn(); // a new sign-in hears the menu in force again
        QCOMPARE(sent.size(), std::size_t(2));
        QCOMPARE(sent.back(), sent.front());
        QCOMPARE(iconColour(menu.ImageList1()[0]), QColor(Qt::red));
        QVERIFY(!menu.ImageList1()[1].isNull()); // the generic program icon
        menu.ReplaceMenu().actions()[0]->trigger();
        QTRY_COMPARE(starter.opened, std::vector<std::string>{programs.entry("Rechner.desktop")});
        menu.logic().switchOff();
        QCOMPARE(sent.back(), MissingProgramsLine::write(ident, {}));
        reporter.signedIn(); // no menu, nothing to report
        QCOMPARE(sent.size(), std::size_t(3));
    }

    void anItemOpensItsEntryAsThePupil()
    {
        ProgramFolder programs;
        SystemTestUser pupil("startmenu");
        PupilSession::Environment handed = PupilSession::handOver(pupil.name(), {});
        handed["DISPLAY"] = display_;
        UserSessionLauncher launcher(PupilSession::fromEnvironment(handed));
        DesktopProgramStarter starter(launcher);
        LogindSystemPower power;
        StartMenuServices menu({*lock_, starter, power, [] { return true; }});
        RestrictionProfile::Content content;
        content.menuPrograms = {programs.entry("Rechner.desktop")};
        menu.logic().BuildProfileStartMenu(RestrictionProfile::build(content));

        // Opened from the start button, as a pupil does it.
        StartButton& button = *menu.startButtons().front();
        QTRY_VERIFY(button.isVisible());
        QTest::mouseClick(&button.button(), Qt::LeftButton);
        QTRY_VERIFY(menu.ReplaceMenu().isVisible());
        menu.ReplaceMenu().actions().front()->trigger();
        menu.ReplaceMenu().hide();
        QFile startedBy(programs.startedBy());
        QTRY_VERIFY_WITH_TIMEOUT(startedBy.exists() && startedBy.size() > 0, 15000);
        QVERIFY(startedBy.open(QIODevice::ReadOnly));
        QCOMPARE(startedBy.readAll().trimmed(), QByteArray::number(pupil.uid()));
        menu.logic().switchOff();
    }

    void underAWindowManagerTheStartButtonStaysAboveAtTheBottomLeft()
    {
        for (const char* program : {"openbox", "xfwm4"}) {
            varnel::testing::X11WindowManager manager(display_, program);
            ProgramFolder programs;
            RecordedMenu menu(*lock_);
            X11TypedWindow panel(display_, "_NET_WM_WINDOW_TYPE_DOCK", 0, 994);
            RestrictionProfile::Content content;
            content.menuPrograms = {programs.entry("Editor.desktop")};
            menu->logic().BuildProfileStartMenu(RestrictionProfile::build(content));
            QTRY_VERIFY(!panel.isMapped());
            StartButton& button = *menu->startButtons().front();
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            QTRY_VERIFY2(button.frameGeometry().bottomLeft() == screen.bottomLeft(), program);
            QTRY_VERIFY2(windowProperty(button.winId(), "_NET_WM_STATE", display_).contains(QStringLiteral("_NET_WM_STATE_ABOVE")),
                         program);
            // Managed: the window manager has framed it (without a border) and takes clicks for it.
            QTRY_VERIFY2(windowProperty(button.winId(), "_NET_FRAME_EXTENTS", display_).contains(QLatin1Char('=')), program);
            QTest::qWait(200);
            // The pupil clicks it, and the menu opens above it.
            varnel::testing::X11TestUser pupil(display_);
            const QPoint centre = button.frameGeometry().center();
            pupil.click(centre.x(), centre.y(), 1);
            QTRY_VERIFY2(menu->ReplaceMenu().isVisible(), program);
            QVERIFY(menu->ReplaceMenu().geometry().bottom() <= button.frameGeometry().top());
            menu->ReplaceMenu().hide();
            menu->logic().switchOff();
            QTRY_VERIFY(panel.isMapped());
        }
    }

    void theShutdownAsksAndGoesOnWithoutTheMaster()
    {
        int logouts = 0;
        RecordedMenu menu(*lock_, [&logouts] {
            ++logouts;
            return false; // the master cannot be reached
        });
        menu->logic().BuildProfileStartMenu(RestrictionProfile::build({}));
        QAction* shutdown = menu->ReplaceMenu().actions().back();

        shutdown->trigger();
        QTRY_VERIFY(menu->shutdownQuestion() && menu->shutdownQuestion()->isVisible());
        QCOMPARE(menu->shutdownQuestion()->text(), QStringLiteral("Wollen Sie den PC wirklich herunterfahren?"));
        menu->shutdownQuestion()->button(QMessageBox::Cancel)->click();
        QTRY_VERIFY(!menu->shutdownQuestion());
        QTest::qWait(200);
        QCOMPARE(logouts, 0);
        QCOMPARE(logind_.powerOffs, 0);
        QVERIFY(!lock_->isOn(LockSwitch::KeyboardHook));

        shutdown->trigger();
        QTRY_VERIFY(menu->shutdownQuestion() && menu->shutdownQuestion()->isVisible());
        menu->shutdownQuestion()->button(QMessageBox::Yes)->click();
        QTRY_COMPARE(logind_.powerOffs, 1);
        QCOMPARE(logouts, 1);
        QVERIFY(lock_->isOn(LockSwitch::KeyboardHook));
        lock_->restoreAll();
        menu->logic().switchOff();
    }

private:
    std::string display_;
    std::unique_ptr<varnel::testing::PrivateBus> bus_;
    FakeLogindManager logind_;
    std::unique_ptr<X11WorkstationLock> lock_;
};

VARNEL_PRIVATE_DISPLAY_TEST_MAIN(StartMenuTest)
#include "StartMenuTest.moc"
