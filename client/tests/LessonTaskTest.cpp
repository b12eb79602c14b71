// A lesson task on the agent, with a master on loopback and the real servers: the package's
// documents in the lesson folder (hostile names kept inside it, planted links never written
// through), the lesson restrictions on a recording workstation lock and a firewall service on
// loopback, the confirmation's `LESSON` line, the countdown, the master's three commands with the
// result byte for byte, and the buttons' programs. Everything without widgets.
#include "client/core/ClientAgent.h"
#include "client/core/FirewallCommandSender.h"
#include "client/core/LessonRestrictions.h"
#include "client/core/LessonTask.h"
#include "client/core/TMainObject.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/FakeFirewallService.h"
#include "client/tests/FakeMaster.h"
#include "client/tests/FreeBasePort.h"
#include "client/tests/LessonPackages.h"
#include "common/AtomicFile.h"
#include "common/BrowserFlags.h"
#include "common/TKvStreams.h"
#include "common/TreeListStream.h"
#include "platform/DesktopProgramStarter.h"
#include "platform/UserSessionLauncher.h"
#include "platform/testing/RecordingDocumentOpener.h"
#include "platform/testing/RecordingProgramStarter.h"
#include "platform/testing/RecordingWorkstationLock.h"
#include "platform/testing/SystemTestUser.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace varnel;
using namespace varnel::client;
namespace fs = std::filesystem;

namespace {

// What the lesson folders of a test's pupil may take together: small, so a test fills them for real.
constexpr std::uint64_t LessonBound = std::uint64_t(16) << 20;

struct Pupil {
    explicit Pupil(int basePort, std::optional<uid_t> pupilUser = std::nullopt)
        : base(basePort)
        , folder(basePort, true, test::loopbackAddress())
        , settings(folder.path())
        , firewallService(basePort)
    {
        master.setReply("LOGIN", test::replyTree({"OK"}));
        master.listen(quint16(basePort));
        ClientAgentOptions options;
        options.timings = test::shortTimings();
        options.listenAddress = QHostAddress(test::loopbackAddress());
        agent = std::make_unique<ClientAgent>(settings, options);
        firewall = std::make_unique<FirewallCommandSender>(settings);
        restrictions = std::make_unique<LessonRestrictions>(LessonRestrictions::Parts{
            lock, *firewall, [this](bool unlock) { driveUnlocks.push_back(unlock); },
            [this](const TreeList& PrgTree) { startMenus.push_back(PrgTree); }, {}, [this] { ++startMenuEnds; }});
        task = std::make_unique<LessonTask>(LessonTask::Parts{
            settings, agent->documents(), *restrictions, documents, programs,
            [this](const BrowserFlags& flags, const std::string& address, std::string&) {
                kiosk.emplace_back(flags.text(), address);
                return true;
            },
            [this](const std::string& line) { return agent->IPClient().sendLine(line); },
            {}, pupilUser, 60000, std::nullopt, LessonBound,
            [this](PcWarning warning, bool on) { agent->pcWarnings().set(warning, on); },
            [this] { ++kioskHidden; }});
        task->registerWith(agent->hooks(), agent->dispatcher());
        agent->firstActivation();
    }

    bool signedIn() { return QTest::qWaitFor([this] { return agent->signIn().isConnected(); }, 5000); }

    // The package on `LessonPort`; true when the agent has taken it in (or refused it).
    bool receive(const LessonPackage& package) { return receiveBytes(package.save()); }
    bool receiveBytes(const std::string& bytes)
    {
        QSignalSpy asked(task.get(), &LessonTask::confirmationRequested);
        if (!test::sendBlockTo(test::loopbackAddress(), base + 9, bytes))
            return false;
        asked.wait(1500);
        return true;
    }

    // A command line on `ClientCommandPort`; the connection stays open for the reply.
    std::unique_ptr<QTcpSocket> command(const std::string& line) { return test::sendCommand(base + 1, line); }

    // `GET_WORKRESULT` as the master sends it: the reply block, or nothing.
    std::optional<std::string> fetchResult()
    {
        auto socket = command("GET_WORKRESULT");
        return socket ? test::awaitBlock(*socket, 1500) : std::nullopt;
    }

    bool masterGot(const std::string& line)
    {
        return QTest::qWaitFor([&] { return master.lines.contains(line); }, 3000);
    }

    fs::path lessonFolder() const { return fs::path(settings.lessonFolder.toStdString()); }

    int base;
    test::ClientFolder folder;
    TMainObject settings;
    test::FakeMaster master;
    test::FakeFirewallService firewallService;
    std::unique_ptr<ClientAgent> agent;
    testing::RecordingWorkstationLock lock;
    std::unique_ptr<FirewallCommandSender> firewall;
    std::vector<bool> driveUnlocks;
    std::vector<TreeList> startMenus;
    int startMenuEnds = 0;
    testing::RecordingDocumentOpener documents;
    testing::RecordingProgramStarter programs;
    std::vector<std::pair<std::string, std::string>> kiosk;
    int kioskHidden = 0;
    std::unique_ptr<LessonRestrictions> restrictions;
    std::unique_ptr<LessonTask> task;
};

int basePort(int first)
{
    return test::freeBasePort(first, 10, 5, {0, 1, 5, 9, 10});
}

// The pupil's program that stops every process of his the moment it may (SIGSTOP to all of them,
// again and again): among them the agent's reader of his result, once it has taken his rights.
class PupilsStopper {
public:
    explicit PupilsStopper(const testing::SystemTestUser& pupil)
        : child_(::fork())
    {
        if (child_ != 0)
            return;
        if (::setgroups(0, nullptr) != 0 || ::setgid(pupil.gid()) != 0 || ::setuid(pupil.uid()) != 0)
            ::_exit(1);
        for (;;)
            ::kill(-1, SIGSTOP);
    }
    ~PupilsStopper()
    {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    PupilsStopper(const PupilsStopper&) = delete;
    PupilsStopper& operator=(const PupilsStopper&) = delete;
    bool running() const { return child_ > 0; }

private:
    pid_t child_;
};

// What the process `pid` holds open: the targets of its descriptors.
std::vector<std::string> descriptorsOf(pid_t pid)
{
    std::vector<std::string> held;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        held.push_back(fs::read_symlink(fd.path()).string());
    return held;
}

// The pupil's program filling an old lesson folder of his: a tree 300 folders deep with more than
// the lesson folders' bound at its bottom, 200,000 names of empty files, and a link to a folder
// outside at every level. Run as the pupil when there is one (the test runs as root).
void fillAsThePupil(const fs::path& folder, const testing::SystemTestUser* pupil, const fs::path& outside)
{
    static char zeros[1 << 16];
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (pupil && (::setgroups(0, nullptr) != 0 || ::setgid(pupil->gid()) != 0 || ::setuid(pupil->uid()) != 0))
            ::_exit(1);
        const int top = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (top < 0 || ::mkdirat(top, "viele", 0755) != 0)
            ::_exit(2);
        const int wide = ::openat(top, "viele", O_RDONLY | O_DIRECTORY);
        // Names of four empty files, 50,000 each (quicker to make than 200,000 files).
        char name[] = "f000000";
        char file[] = "n0";
        for (int i = 0; i < 200000; ++i) {
            file[1] = char('0' + i / 50000);
            if (i % 50000 == 0)
                ::close(::openat(wide, file, O_WRONLY | O_CREAT | O_EXCL, 0644));
            for (int digit = 6, rest = i; digit > 0; --digit, rest /= 10)
                name[digit] = char('0' + rest % 10);
            if (::linkat(wide, file, wide, name, 0) != 0)
                ::_exit(3);
        }
        int level = ::dup(top);
        for (int depth = 0; depth < 300; ++depth) {
            if (::symlinkat(outside.c_str(), level, "weg") != 0 || ::mkdirat(level, "t", 0755) != 0)
                ::_exit(4);
            const int next = ::openat(level, "t", O_RDONLY | O_DIRECTORY);
            ::close(level);
            level = next;
        }
        const int big = ::openat(level, "gross.bin", O_WRONLY | O_CREAT, 0644);
        for (std::uint64_t written = 0; written <= LessonBound; written += sizeof zeros)
            if (::write(big, zeros, sizeof zeros) != sizeof zeros)
                ::_exit(5);
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

// The agent's children that are stopped.
std::vector<pid_t> stoppedChildren()
{
    std::vector<pid_t> stopped;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        for (pid_t child; children >> child;) {
            std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
            std::string line;
            std::getline(stat, line);
            const auto state = line.rfind(") ");
            if (state != std::string::npos && line.substr(state + 2, 1) == "T")
                stopped.push_back(child);
        }
    }
    return stopped;
}

const std::string ExpectedLesson = std::string("LESSON,\"7a\",\"Berg\",\"Anna\",") + test::LessonIdent + "\",\"PC 07\"";

} // namespace

class LessonTaskTest : public QObject {
    Q_OBJECT
private slots:
    void documentsLandInTheLessonFolder();
    void hostileNamesStayInsideAndLinksAreReplaced();
    void restrictionsFollowTheLessonFlags();
    void confirmationSendsTheLessonLine();
    void countdownEndsAtTheTickAfterMinusOne();
    void resultsGoBackByteForByte();
    void resultsNeverFollowALink();
    void commandsEndTheTaskAndReopenIt();
    void theLessonsStartMenuGoesWithItsTask();
    void refusedPackagesChangeNothing();
    void theLessonFolderBelongsToThePupil();
    void resultsAreReadAsThePupilWouldOpenThem();
    void aStoppedResultReaderNeverHoldsUpTheAgent();
    void whatAPupilStoresNeverKeepsTheNextLessonOut();
    void expansionBombsAndAFullLessonFolderLeaveTheLessonWhole();
    void theBoundCountsDiskSpaceAndOldLessonsMakeRoom();
    void temporariesOfACrashAreClearedAtTheStart();
    void buttonsOpenTheDocuments();
};

void LessonTaskTest::documentsLandInTheLessonFolder()
{
    Pupil p(basePort(43600));
    QSignalSpy asked(p.task.get(), &LessonTask::confirmationRequested);
    const LessonPackage package = test::samplePackage();
    QVERIFY(p.receive(package));
    QCOMPARE(asked.count(), 1);
    const auto summary = asked.first().first().value<LessonSummary>();
    QCOMPARE(summary.subjectArea, QString("Mathematik"));
    QCOMPARE(summary.topic, QString("Bruchrechnen"));
    QCOMPARE(summary.time, QString("45 min"));

    const fs::path expected = p.folder.dataFile("Lesson") / "Mathematik" / "Bruchrechnen" / "17.12.2026 - 7a - Raum 1" / test::LessonIdent;
    QCOMPARE(p.lessonFolder(), expected / "");
    QCOMPARE(test::readFile(expected / "Aufgabe.doc"), *package.instruction);
    QCOMPARE(test::readFile(expected / "Bruchrechnen.doc"), *package.worksheet);
    QVERIFY(p.settings.taskActive);
    QCOMPARE(p.settings.lessonId, QString(test::LessonIdent));
    QCOMPARE(p.agent->documents().LessonTree.rows.size(), LessonRecord::RowCount);
    QCOMPARE(p.agent->documents().PrgTree.rows.size(), std::size_t(1));
    QVERIFY(p.lock.calls.empty()); // row 28 "Falsch": no restrictions

    // Without the instruction sheet: no file, and "Aufgabe" is off on the bar.
    LessonPackage noSheet = package;
    noSheet.record.setText(LessonRecord::IsInstruction, "Falsch");
    noSheet.record.setText(LessonRecord::DistributionIdent, "{0A1B2C3D-0000-4000-8000-00000000C0DF}");
    QSignalSpy bar(p.task.get(), &LessonTask::barShown);
    QVERIFY(p.receive(noSheet));
    QVERIFY(!fs::exists(p.lessonFolder() / "Aufgabe.doc"));
    p.task->confirmationClosed();
    QCOMPARE(bar.count(), 1);
    const auto values = bar.first().first().value<TaskBarValues>();
    QVERIFY(!values.instructionEnabled);
    QVERIFY(values.worksheetEnabled);
    QCOMPARE(values.total, QString("45 min"));
    QCOMPARE(values.remaining, QString("45 min"));
    QCOMPARE(values.task, QString("Bruchrechnen"));
}

void LessonTaskTest::hostileNamesStayInsideAndLinksAreReplaced()
{
    Pupil p(basePort(43600));
    LessonPackage package = test::samplePackage();
    package.record.setText(LessonRecord::SubjectArea, "../../..");
    package.record.setText(LessonRecord::Lesson, "a/b\\c");
    package.record.setText(LessonRecord::Caption, "..");
    package.record.setText(LessonRecord::DistributionIdent, "");
    package.record.setText(LessonRecord::Template, "Template_../../../../escape.doc");
    // A link planted where the instruction will be written points at a file outside.
    const fs::path folder = p.folder.dataFile("Lesson") / ".._.._.." / "a_b_c" / "_" / "_";
    fs::create_directories(folder);
    const fs::path outside = fs::path(p.folder.path().toStdString()) / "outside.txt";
    p.folder.writeIni("outside.txt", "untouched");
    fs::create_symlink(outside, folder / "Aufgabe.doc");

    QVERIFY(p.receive(package));
    QCOMPARE(p.lessonFolder(), folder / "");
    QCOMPARE(test::readFile(outside), std::string("untouched"));
    QVERIFY(!fs::is_symlink(folder / "Aufgabe.doc"));
    QCOMPARE(test::readFile(folder / "Aufgabe.doc"), *package.instruction);
    QCOMPARE(p.settings.worksheetFileName, QString(".._.._.._.._escape.doc"));
    QCOMPARE(test::readFile(folder / ".._.._.._.._escape.doc"), *package.worksheet);
    // Nothing was written beside the data folder.
    QVERIFY(!fs::exists(fs::path(p.folder.path().toStdString()) / "escape.doc"));
}

void LessonTaskTest::restrictionsFollowTheLessonFlags()
{
    Pupil p(basePort(43600));
    LessonPackage package = test::samplePackage();
    package.record.setText(LessonRecord::IsRestriction, "Wahr");
    package.record.setText(LessonRecord::IsStartMenu, "Wahr");
    std::string flags(22, '0');
    for (std::size_t on : {0, 1, 12, 13, 14, 15, 16, 18, 19, 20, 21})
        flags[on] = '1';
    package.record.setText(LessonRecord::Restrictions, flags);
    QVERIFY(p.receive(package));

    for (LockSwitch on : {LockSwitch::AltTab, LockSwitch::AltF4, LockSwitch::RightButton, LockSwitch::CtrlAltDel,
                          LockSwitch::ShellHook})
        QVERIFY2(p.lock.isOn(on), lockSwitchName(on).data());
    for (LockSwitch off : {LockSwitch::AltEsc, LockSwitch::WinKeys, LockSwitch::Taskbar, LockSwitch::Desktop,
                           LockSwitch::KeyboardHook})
        QVERIFY2(!p.lock.isOn(off), lockSwitchName(off).data());
    // Every switch is cleared first, in the system's order, then set.
    QCOMPARE(p.lock.calls.front(), std::string("noAltTab=0"));
    QCOMPARE(p.lock.calls.at(13), std::string("noRButton=0"));
    QCOMPARE(p.driveUnlocks, std::vector<bool>{false});
    QCOMPARE(p.startMenus.size(), std::size_t(1));
    QCOMPARE(p.startMenus.front().rows.front().value(1), std::string("/usr/share/applications/rechner.desktop"));
    QTRY_COMPARE(p.firewallService.commands(), (std::vector<std::vector<qint32>>{{1}}));

    // A flags text that is too short counts as '0' beyond its end: everything is freed.
    package.record.setText(LessonRecord::Restrictions, "1");
    package.record.setText(LessonRecord::IsStartMenu, "Falsch");
    p.firewallService.clear();
    QVERIFY(p.receive(package));
    QVERIFY(p.lock.isOn(LockSwitch::AltTab));
    QVERIFY(!p.lock.isOn(LockSwitch::ShellHook));
    QVERIFY(!p.lock.isOn(LockSwitch::CtrlAltDel));
    QCOMPARE(p.driveUnlocks, (std::vector<bool>{false, true}));
    QCOMPARE(p.startMenus.size(), std::size_t(1));
    QTRY_COMPARE(p.firewallService.commands(), (std::vector<std::vector<qint32>>{{0}}));
}

void LessonTaskTest::confirmationSendsTheLessonLine()
{
    Pupil p(basePort(43600));
    QVERIFY(p.signedIn());
    QVERIFY(p.receive(test::samplePackage()));
    QVERIFY(p.task->isConfirming());

    const struct {
        const char* klasse;
        const char* name;
        const char* vorname;
        QString message;
    } gaps[] = {
        {"", "Berg", "Anna", LessonTask::ClassMissing},
        {"7a", "", "Anna", LessonTask::NameMissing},
        {"7a", "Berg", "", LessonTask::FirstNameMissing},
    };
    for (const auto& gap : gaps) {
        const auto missing = p.task->confirm(gap.klasse, gap.name, gap.vorname);
        QVERIFY(missing);
        QCOMPARE(missing->message, gap.message);
    }
    QVERIFY(!p.task->confirm("7a", "Berg", "Anna"));
    QVERIFY(p.masterGot(ExpectedLesson));
    QCOMPARE(std::count_if(p.master.lines.begin(), p.master.lines.end(), [](const std::string& l) { return l.rfind("LESSON", 0) == 0; }), 1);

    // A quote in a name stays inside its field: the ident and the PC keep their places.
    QVERIFY(!p.task->confirm("7\"a", "Berg, \"Anna\"", "Ä"));
    QVERIFY(p.masterGot(std::string("LESSON,\"7\"\"a\",\"Berg, \"\"Anna\"\"\",\"\xC4\",") + test::LessonIdent + "\",\"PC 07\""));
}

void LessonTaskTest::countdownEndsAtTheTickAfterMinusOne()
{
    Pupil p(basePort(43600));
    QVERIFY(p.signedIn());
    LessonPackage package = test::samplePackage();
    package.record.setText(LessonRecord::Time, "1");
    package.record.setText(LessonRecord::AutoStop, "Wahr");
    QVERIFY(p.receive(package));
    QVERIFY(!p.task->confirm("7a", "Berg", "Anna"));
    QSignalSpy remaining(p.task.get(), &LessonTask::remainingChanged);
    QSignalSpy information(p.task.get(), &LessonTask::informationRequested);
    QSignalSpy hidden(p.task.get(), &LessonTask::barHidden);
    p.task->confirmationClosed();
    QVERIFY(p.task->countdown().isActive());
    QCOMPARE(p.task->countdown().interval(), 60000);

    p.task->countdownTick();
    p.task->countdownTick();
    QCOMPARE(remaining.count(), 2);
    QCOMPARE(remaining.at(0).first().toString(), QString("0 min."));
    QCOMPARE(remaining.at(1).first().toString(), QString("-1 min."));
    QCOMPARE(information.count(), 0);
    QVERIFY(p.settings.taskActive);

    p.task->countdownTick(); // tick N + 2
    QCOMPARE(information.count(), 1);
    QCOMPARE(information.first().first().toString(), LessonTask::TimeOutMessage);
    QCOMPARE(hidden.count(), 1);
    QVERIFY(!p.settings.taskActive);
    QVERIFY(!p.task->countdown().isActive());
    QVERIFY(p.masterGot(std::string("WORKRESULT,\"7a\",\"Berg\",\"Anna\",") + test::LessonIdent + "\",\"PC 07\""));

    // Without automatic collection the time runs on below zero and nothing happens.
    package.record.setText(LessonRecord::AutoStop, "Falsch");
    QVERIFY(p.receive(package));
    QVERIFY(p.settings.lastName.isEmpty()); // a new task is confirmed anew
    p.task->confirmationClosed();
    for (int tick = 0; tick < 5; ++tick)
        p.task->countdownTick();
    QCOMPARE(remaining.last().first().toString(), QString("-1 min."));
    QCOMPARE(information.count(), 1);
    QVERIFY(p.task->isRunning());
}

void LessonTaskTest::resultsGoBackByteForByte()
{
    Pupil p(basePort(43600));
    const LessonPackage package = test::samplePackage();
    QVERIFY(p.receive(package));
    p.task->confirmationClosed();
    QSignalSpy hidden(p.task.get(), &LessonTask::barHidden);
    // The pupil's work replaces the worksheet.
    const std::string work = std::string("Ergebnis\0\r\n\xE4", 12) + std::string(200000, 'x');
    writeFileAtomically(p.lessonFolder() / "Bruchrechnen.doc", work);
    QCOMPARE(p.fetchResult(), std::optional<std::string>(work));
    QVERIFY(!p.settings.taskActive);
    QCOMPARE(hidden.count(), 1);
    QCOMPARE(test::readFile(p.folder.dataFile("NoFile.txt")), std::string("Ergebnisdokument wurde nicht gefunden.\r\n"));

    // Handed in and sent again before the master fetched it: the handed-in work stays and is
    // what the master gets; once fetched, the next sending brings the empty worksheet again.
    QVERIFY(p.receive(package));
    p.task->confirmationClosed();
    writeFileAtomically(p.lessonFolder() / "Bruchrechnen.doc", work);
    p.task->finish();
    QVERIFY(p.receive(package));
    QCOMPARE(test::readFile(p.lessonFolder() / "Bruchrechnen.doc"), work);
    QCOMPARE(p.fetchResult(), std::optional<std::string>(work));
    QTRY_VERIFY(!LessonFiles(p.settings.LOCALPATH).pendingResults().contains(p.settings.lessonFolder));
    QVERIFY(p.receive(package));
    QCOMPARE(test::readFile(p.lessonFolder() / "Bruchrechnen.doc"), *package.worksheet);

    // No worksheet saved: the master gets the text of "NoFile.txt".
    fs::remove(p.lessonFolder() / "Bruchrechnen.doc");
    QCOMPARE(p.fetchResult(), std::optional<std::string>("Ergebnisdokument wurde nicht gefunden.\r\n"));

    // A free result file is taken from its own path.
    LessonPackage free = package;
    free.record.setText(LessonRecord::IsFreeTemplate, "Wahr");
    free.record.setText(LessonRecord::FreeTemplate, p.folder.file("ergebnis.odt").string());
    QVERIFY(p.receive(free));
    p.folder.writeIni("ergebnis.odt", "frei");
    QCOMPARE(p.fetchResult(), std::optional<std::string>("frei"));
}

void LessonTaskTest::resultsNeverFollowALink()
{
    Pupil p(basePort(43600));
    QVERIFY(p.receive(test::samplePackage()));
    p.task->confirmationClosed();
    // The pupil replaces the worksheet by a link to the password hashes.
    fs::remove(p.lessonFolder() / "Bruchrechnen.doc");
    fs::create_symlink("/etc/shadow", p.lessonFolder() / "Bruchrechnen.doc");
    QSignalSpy hidden(p.task.get(), &LessonTask::barHidden);
    QCOMPARE(p.fetchResult(), std::nullopt);
    QCOMPARE(hidden.count(), 1); // the task ends all the same
    QVERIFY(!p.settings.taskActive);

    // A link in a folder of a free result's path, and a folder in place of the file.
    LessonPackage free = test::samplePackage();
    free.record.setText(LessonRecord::IsFreeTemplate, "Wahr");
    const fs::path linkedFolder = fs::path(p.folder.path().toStdString()) / "etc-link";
    fs::create_directory_symlink("/etc", linkedFolder);
    for (const fs::path& path : {linkedFolder / "shadow", fs::path("/etc")}) {
        free.record.setText(LessonRecord::FreeTemplate, path.string());
        QVERIFY(p.receive(free));
        QCOMPARE(p.fetchResult(), std::nullopt);
    }
    // A relative path names no file of the pupil: "NoFile.txt".
    free.record.setText(LessonRecord::FreeTemplate, "etc-link/shadow");
    QVERIFY(p.receive(free));
    QCOMPARE(p.fetchResult(), std::optional<std::string>("Ergebnisdokument wurde nicht gefunden.\r\n"));
}

void LessonTaskTest::commandsEndTheTaskAndReopenIt()
{
    Pupil p(basePort(43600));
    QVERIFY(p.signedIn());
    QSignalSpy shown(p.task.get(), &LessonTask::barShown);
    QSignalSpy information(p.task.get(), &LessonTask::informationRequested);

    // Without a lesson there is nothing to reopen.
    auto free = p.command("Set_LESSON_FREE");
    QTest::qWait(300);
    QCOMPARE(shown.count(), 0);
    QVERIFY(!p.settings.taskActive);

    // The master collects while the pupil is still confirming: the dialog goes, no bar follows.
    QVERIFY(p.receive(test::samplePackage()));
    QSignalSpy withdrawn(p.task.get(), &LessonTask::confirmationWithdrawn);
    auto ready = p.command("SET_WORKREADY");
    QVERIFY(withdrawn.wait(2000));
    QVERIFY(p.masterGot(std::string("WORKRESULT,\"\",\"\",\"\",") + test::LessonIdent + "\",\"PC 07\""));
    QVERIFY(!p.settings.taskActive);
    p.task->confirmationClosed();
    QCOMPARE(shown.count(), 0);

    // Reopened: the bar with the full time, the message after it.
    free = p.command("Set_LESSON_FREE");
    QTRY_COMPARE(shown.count(), 1);
    QVERIFY(p.settings.taskActive);
    QCOMPARE(shown.first().first().value<TaskBarValues>().remaining, QString("45 min"));
    QCOMPARE(information.count(), 1);
    QCOMPARE(information.first().first().toString(), LessonTask::ReopenedMessage);
    QVERIFY(p.task->countdown().isActive());

    // "Beenden" answered Yes.
    p.master.lines.clear();
    p.task->finish();
    QVERIFY(p.masterGot(std::string("WORKRESULT,\"\",\"\",\"\",") + test::LessonIdent + "\",\"PC 07\""));
    QVERIFY(!p.task->countdown().isActive());
    QVERIFY(!p.settings.taskActive);
}

void LessonTaskTest::theLessonsStartMenuGoesWithItsTask()
{
    Pupil p(basePort(43600));
    QVERIFY(p.signedIn());
    LessonPackage package = test::samplePackage();
    package.record.setText(LessonRecord::IsRestriction, "Wahr");
    package.record.setText(LessonRecord::IsStartMenu, "Wahr");
    QVERIFY(p.receive(package));
    p.task->confirmationClosed();
    QCOMPARE(p.startMenus.size(), std::size_t(1));
    QCOMPARE(p.startMenuEnds, 0);

    // Collected, reopened, handed in by the master, reopened, handed in by the pupil: the menu
    // goes with each end and comes back with each reopening.
    QSignalSpy answered(p.task.get(), &LessonTask::workResultAnswered);
    QVERIFY(p.fetchResult());
    QCOMPARE(p.startMenuEnds, 1);
    const auto reopen = [&p](std::size_t menus) {
        auto free = p.command("Set_LESSON_FREE");
        return QTest::qWaitFor([&] { return p.startMenus.size() == menus; }, 3000);
    };
    QVERIFY(reopen(2));
    auto ready = p.command("SET_WORKREADY");
    QTRY_COMPARE(p.startMenuEnds, 2);
    QVERIFY(reopen(3));
    p.task->finish();
    QCOMPARE(p.startMenuEnds, 3);
}

void LessonTaskTest::refusedPackagesChangeNothing()
{
    Pupil p(basePort(43600));
    TreeList tree = test::samplePackage().record.toTree();
    tree.rows.resize(35);
    LessonPackage notANumber = test::samplePackage();
    notANumber.record.setText(LessonRecord::Time, "45 Minuten");
    QSignalSpy asked(p.task.get(), &LessonTask::confirmationRequested);

    // A container whose "TREE" has 35 rows, a time that is not a number, and bytes of nothing.
    std::string shortBytes;
    TKvStreams container;
    container.SetCompressed(true);
    container.AddStream(LessonPackage::RecordEntry, TreeListStream::write(tree));
    container.AddStream(LessonPackage::ProgramsEntry, TreeListStream::write(TreeList()));
    container.SaveToStream(shortBytes);
    for (const std::string& bytes : {shortBytes, notANumber.save(), std::string("kein Paket")})
        QVERIFY(p.receiveBytes(bytes));
    QCOMPARE(asked.count(), 0);
    QVERIFY(!p.settings.taskActive);
    QVERIFY(!fs::exists(p.folder.dataFile("Lesson")));
    QVERIFY(p.agent->documents().LessonTree.rows.empty());
}

void LessonTaskTest::theLessonFolderBelongsToThePupil()
{
    if (::geteuid() != 0)
        QSKIP("giving files to another user needs root");
    const uid_t pupil = 4711;
    Pupil p(basePort(43600), pupil);
    QVERIFY(p.receive(test::samplePackage()));
    const auto owner = [](const fs::path& path) {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 ? status.st_uid : uid_t(-1);
    };
    QCOMPARE(owner(p.lessonFolder()), pupil);
    QCOMPARE(owner(p.lessonFolder() / "Bruchrechnen.doc"), pupil);
    QCOMPARE(owner(p.lessonFolder() / "Aufgabe.doc"), pupil);
    QCOMPARE(owner(p.lessonFolder().parent_path().parent_path()), ::geteuid()); // the caption's folder
    QCOMPARE(owner(p.folder.dataFile("NoFile.txt")), uid_t(-1));
}

void LessonTaskTest::resultsAreReadAsThePupilWouldOpenThem()
{
    if (::geteuid() != 0)
        QSKIP("reading as another user needs root");
    testing::SystemTestUser pupil("result");
    Pupil p(basePort(43600), pupil.uid());
    // The pupil reaches the lesson folder, as on a real PC, and no further into the agent's data.
    fs::permissions(p.folder.path().toStdString(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(p.folder.dataFile(""), fs::perms::owner_all | fs::perms::others_exec);


    const fs::path own = fs::path(pupil.home()) / "ergebnis.odt";
    writeFileAtomically(own, "meine Arbeit");
    ::chown(own.c_str(), pupil.uid(), pupil.gid());
    const fs::path rootsOnly = p.folder.file("geheim.txt");
    writeFileAtomically(rootsOnly, "nur für root", 0600);

    LessonPackage free = test::samplePackage();
    free.record.setText(LessonRecord::IsFreeTemplate, "Wahr");
    const struct {
        fs::path path;
        std::optional<std::string> sent;
    } cases[] = {
        {"/etc/shadow", std::nullopt},
        {rootsOnly, std::nullopt},
        {own, "meine Arbeit"},
    };
    for (const auto& c : cases) {
        free.record.setText(LessonRecord::FreeTemplate, c.path.string());
        QVERIFY(p.receive(free));
        QCOMPARE(p.fetchResult(), c.sent);
    }
    // The worksheet in the lesson folder is the pupil's, and goes back as before.
    QVERIFY(p.receive(test::samplePackage()));
    const std::optional<std::string> worksheet = p.fetchResult();
    QVERIFY(worksheet && !worksheet->empty());
}

void LessonTaskTest::aStoppedResultReaderNeverHoldsUpTheAgent()
{
    if (::geteuid() != 0)
        QSKIP("reading as another user needs root");
    testing::SystemTestUser pupil("stopped");
    Pupil p(basePort(43600), pupil.uid());
    // The pupil reaches his lesson folder, as on a real PC.
    fs::permissions(p.folder.path().toStdString(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(p.folder.dataFile(""), fs::perms::owner_all | fs::perms::others_exec);
    QVERIFY(p.receive(test::samplePackage()));
    p.task->confirmationClosed();
    QVERIFY(p.signedIn()); // the agent holds its connection to the console
    // A worksheet of some MiB: its reader lives long enough to be caught.
    const fs::path worksheet = p.lessonFolder() / "Bruchrechnen.doc";
    writeFileAtomically(worksheet, std::string(8 << 20, 'w'));
    QCOMPARE(::chown(worksheet.c_str(), pupil.uid(), pupil.gid()), 0);

    // The pupil's program stops every process of his; the master fetches the result until one
    // of its readers has been caught.
    PupilsStopper stopper(pupil);
    QVERIFY(stopper.running());
    QSignalSpy answered(p.task.get(), &LessonTask::workResultAnswered);
    std::unique_ptr<QTcpSocket> fetch;
    std::vector<pid_t> stopped;
    QDeadlineTimer deadline(30000);
    while (stopped.empty() && !deadline.hasExpired()) {
        const int before = int(answered.count());
        fetch = p.command("GET_WORKRESULT");
        QVERIFY(fetch);
        QVERIFY(QTest::qWaitFor([&] { return answered.count() > before || !(stopped = stoppedChildren()).empty(); }, 10000));
    }
    QCOMPARE(stopped.size(), std::size_t(1));

    // The reader holds nothing of the agent's: its own pipe, and the file it reads (or the
    // folders on the way to it); no socket to the console, no other reader's pipe.
    const std::vector<std::string> held = descriptorsOf(stopped.front());
    QCOMPARE(std::count_if(held.begin(), held.end(), [](const std::string& t) { return t.starts_with("pipe:"); }), 1);
    for (const std::string& target : held)
        QVERIFY2(target.starts_with("pipe:") || target.starts_with("/"), target.c_str());

    // The next command is carried out while the reader is still stopped.
    const int answersBefore = int(answered.count());
    QSignalSpy information(p.task.get(), &LessonTask::informationRequested);
    auto reopen = p.command("Set_LESSON_FREE");
    QVERIFY(information.wait(3000));
    QCOMPARE(stoppedChildren(), stopped);
    QCOMPARE(int(answered.count()), answersBefore);

    // After the read's deadline the reader is gone and the result refused: no block, the
    // connection closed.
    QVERIFY(QTest::qWaitFor([&] { return answered.count() > answersBefore; }, int(LessonFiles::ReadDeadline.count()) + 5000));
    QCOMPARE(answered.last().first().toBool(), false);
    QVERIFY(!fs::exists("/proc/" + std::to_string(stopped.front())));
    QCOMPARE(test::awaitBlock(*fetch, 500), std::nullopt);
    QTRY_COMPARE(fetch->state(), QAbstractSocket::UnconnectedState);
}

// Whatever the pupil stores in an old lesson folder of his (depth, entries, bytes, links), the
// next lesson arrives, the folder goes without following a link, and the agent answers meanwhile.
void LessonTaskTest::whatAPupilStoresNeverKeepsTheNextLessonOut()
{
    std::optional<testing::SystemTestUser> pupil;
    if (::geteuid() == 0)
        pupil.emplace("filler");
    Pupil p(basePort(43600), pupil ? std::optional<uid_t>(pupil->uid()) : std::nullopt);
    // The pupil reaches his lesson folders, as on a real PC.
    fs::permissions(p.folder.path().toStdString(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(p.folder.dataFile(""), fs::perms::owner_all | fs::perms::others_exec);
    QVERIFY(p.receive(test::samplePackage()));
    const fs::path ended = p.lessonFolder();
    LessonPackage second = test::samplePackage();
    second.record.setText(LessonRecord::DistributionIdent, "{00000000-0000-0000-0000-00000000A002}");
    QVERIFY(p.receive(second));
    const fs::path running = p.lessonFolder();
    QVERIFY(running != ended);

    QTemporaryDir outside;
    const fs::path kept = fs::path(outside.path().toStdString()) / "fremd.txt";
    writeFileAtomically(kept, "bleibt");
    fillAsThePupil(ended, pupil ? &*pupil : nullptr, outside.path().toStdString());

    // The next lesson, and a command right behind it.
    QVERIFY(p.signedIn());
    QSignalSpy asked(p.task.get(), &LessonTask::confirmationRequested);
    QSignalSpy information(p.task.get(), &LessonTask::informationRequested);
    LessonPackage third = test::samplePackage();
    third.record.setText(LessonRecord::DistributionIdent, "{00000000-0000-0000-0000-00000000A003}");
    QVERIFY(test::sendBlockTo(test::loopbackAddress(), p.base + 9, third.save()));
    auto reopen = p.command("Set_LESSON_FREE");
    QVERIFY(reopen);
    QVERIFY(information.wait(30000));
    QCOMPARE(asked.count(), 0); // answered while the old folder was still being walked
    QVERIFY(asked.count() == 1 || asked.wait(30000));
    QCOMPARE(p.settings.lessonId, QString("{00000000-0000-0000-0000-00000000A003}"));

    QVERIFY(!fs::exists(ended));
    QVERIFY(fs::exists(running / "Bruchrechnen.doc"));
    QCOMPARE(test::readFile(kept), std::string("bleibt"));
    QVERIFY(!p.master.lines.contains(std::string("PcWarnings,") + test::ClientFolder::ClientGUID + ",LessonRefused"));
}

void LessonTaskTest::expansionBombsAndAFullLessonFolderLeaveTheLessonWhole()
{
    Pupil p(basePort(43600));
    QVERIFY(p.receive(test::samplePackage()));
    p.task->confirmationClosed();
    const fs::path folder = p.lessonFolder();
    const std::string worksheet = test::readFile(folder / "Bruchrechnen.doc");
    QSignalSpy asked(p.task.get(), &LessonTask::confirmationRequested);

    // 24 MiB of zeros as the worksheet: a package of a few KiB that would expand to all of it.
    LessonPackage bomb = test::samplePackage();
    bomb.record.setText(LessonRecord::DistributionIdent, "{00000000-0000-0000-0000-00000000B0B0}");
    bomb.worksheet = std::string(24 << 20, '\0');
    const std::string bombBytes = bomb.save();
    QVERIFY(bombBytes.size() < (std::size_t(256) << 10));
    QVERIFY(p.receiveBytes(bombBytes));
    QCOMPARE(asked.count(), 0);

    // Lesson folders that hold their bound already on disk take no further documents, when no
    // old lesson can go; the console hears of it.
    QVERIFY(p.signedIn());
    const fs::path filler = p.folder.dataFile("Lesson") / "alt.bin";
    writeFileAtomically(filler, std::string(LessonBound - 10, 'f'));
    LessonPackage next = test::samplePackage();
    next.record.setText(LessonRecord::DistributionIdent, "{00000000-0000-0000-0000-00000000F011}");
    QVERIFY(p.receive(next));
    const std::string refused = std::string("PcWarnings,") + test::ClientFolder::ClientGUID;
    QVERIFY(p.masterGot(refused + ",LessonRefused"));

    QCOMPARE(asked.count(), 0);
    QVERIFY(p.settings.taskActive);
    QCOMPARE(p.lessonFolder(), folder);
    QCOMPARE(test::readFile(folder / "Bruchrechnen.doc"), worksheet);
    QCOMPARE(QString::fromStdString(p.task->record().text(LessonRecord::DistributionIdent)), QString(test::LessonIdent));
    QCOMPARE(std::distance(fs::directory_iterator(folder.parent_path().parent_path()), {}), 1); // no folder of the refused lessons

    // Room made again: the next lesson comes, and the warning goes.
    fs::remove(filler);
    QVERIFY(p.receive(next));
    QCOMPARE(asked.count(), 1);
    QVERIFY(p.masterGot(refused));
}

namespace {

void changedInWeek(const fs::path& folder, int week)
{
    const timespec times[2] = {{1757000000 + week * 604800L, 0}, {1757000000 + week * 604800L, 0}};
    ::utimensat(AT_FDCWD, folder.c_str(), times, 0);
}

// A lesson of week `week` as it lies on the pupil PC: a folder with a worksheet of real bytes,
// last changed `week` weeks into the school year.
fs::path pastLesson(const fs::path& lessons, int week, std::size_t bytes)
{
    const fs::path folder = lessons / "Mathematik" / ("Woche " + std::to_string(week)) / "Raum 1"
        / ("{00000000-0000-0000-0000-0000000" + std::to_string(10000 + week) + "}");
    fs::create_directories(folder);
    writeFileAtomically(folder / "Ergebnis.odt", std::string(bytes, char('a' + week % 26)));
    changedInWeek(folder, week);
    return folder;
}

} // namespace

// The bound counts what the lesson folders take on disk: the pupil's sparse gigabyte costs
// nothing. A school year of lessons makes room, the oldest first, never the running lesson's
// folder nor one whose result waits for the master, and never by following a link the pupil planted.
void LessonTaskTest::theBoundCountsDiskSpaceAndOldLessonsMakeRoom()
{
    Pupil p(basePort(43600));
    QVERIFY(p.receive(test::samplePackage()));
    const fs::path current = p.lessonFolder();
    QCOMPARE(QProcess::execute(QStringLiteral("truncate"),
                 {QStringLiteral("-s"), QStringLiteral("1G"), QString::fromStdString((current / "riesig.bin").string())}),
        0);
    // Handed in, and the master has not fetched it: the work lies only here.
    p.task->finish();
    changedInWeek(current, -100);
    QSignalSpy asked(p.task.get(), &LessonTask::confirmationRequested);
    LessonPackage next = test::samplePackage();
    next.record.setText(LessonRecord::DistributionIdent, "{00000000-0000-0000-0000-00000000F012}");
    QVERIFY(p.receive(next));
    QCOMPARE(asked.count(), 1);
    const fs::path running = p.lessonFolder();

    // 40 weeks of half a MiB each, and a link to a folder outside in the oldest one.
    const fs::path lessons = p.folder.dataFile("Lesson");
    std::vector<fs::path> year;
    for (int week = 0; week < 40; ++week)
        year.push_back(pastLesson(lessons, week, 512 << 10));
    QTemporaryDir outside;
    writeFileAtomically(fs::path(outside.path().toStdString()) / "fremd.txt", "bleibt");
    fs::create_directory_symlink(outside.path().toStdString(), year[0] / "link");
    changedInWeek(year[0], 0);
    // The running lesson's folder is the oldest of all.
    writeFileAtomically(running / "Arbeit.odt", std::string(1 << 20, 'r'));
    const timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, running.c_str(), longAgo, 0);

    LessonPackage big = test::samplePackage();
    big.record.setText(LessonRecord::DistributionIdent, "{00000000-0000-0000-0000-00000000F013}");
    big.worksheet = std::string(2 << 20, 'w');
    for (std::size_t i = 0; i < big.worksheet->size(); i += 7)
        (*big.worksheet)[i] = char(i * 31 % 251);
    QVERIFY(p.receive(big));
    QCOMPARE(asked.count(), 2);

    // The oldest weeks went, the rest is there; what lies outside is untouched.
    const auto firstKept = std::find_if(year.begin(), year.end(), [](const fs::path& f) { return fs::exists(f); });
    QVERIFY(firstKept != year.begin() && firstKept != year.end());
    QVERIFY(std::all_of(firstKept, year.end(), [](const fs::path& f) { return fs::exists(f / "Ergebnis.odt"); }));
    QVERIFY(!fs::exists(year[0].parent_path())); // its empty parents went with it
    QCOMPARE(test::readFile(fs::path(outside.path().toStdString()) / "fremd.txt"), std::string("bleibt"));
    QVERIFY(fs::exists(running / "Arbeit.odt"));
    QVERIFY(fs::exists(current / "Bruchrechnen.doc"));
    QVERIFY(LessonFiles(p.settings.LOCALPATH, std::nullopt, std::nullopt, LessonBound).hasRoomFor(0));
}

void LessonTaskTest::temporariesOfACrashAreClearedAtTheStart()
{
    Pupil p(basePort(43600));
    QVERIFY(p.receive(test::samplePackage()));
    const fs::path folder = p.lessonFolder();
    // Killed while the pupil's worksheet was written: its temporary stays beside the documents.
    writeFileAtomically(folder / "Bruchrechnen.doc.~part-Ab12Cd", std::string(2 << 20, 'w'));
    writeFileAtomically(p.folder.dataFile("restrict.dat.~part-Zz9Yy8"), "halb");
    // A fetch never takes one, even when the lesson names it.
    LessonPackage named = test::samplePackage();
    named.record.setText(LessonRecord::IsFreeTemplate, "Wahr");
    named.record.setText(LessonRecord::FreeTemplate, (folder / "Bruchrechnen.doc.~part-Ab12Cd").string());
    QVERIFY(p.receive(named));
    QCOMPARE(p.fetchResult(), std::nullopt);

    // The next start of the agent clears them.
    LessonTask again(LessonTask::Parts{p.settings, p.agent->documents(), *p.restrictions, p.documents, p.programs,
                                       {}, {}, {}, std::nullopt, 60000, std::nullopt});
    QTRY_VERIFY(!fs::exists(folder / "Bruchrechnen.doc.~part-Ab12Cd"));
    QTRY_VERIFY(!fs::exists(p.folder.dataFile("restrict.dat.~part-Zz9Yy8")));
    QVERIFY(fs::exists(folder / "Bruchrechnen.doc"));
    QVERIFY(fs::exists(folder / "Aufgabe.doc"));
}

void LessonTaskTest::buttonsOpenTheDocuments()
{
    Pupil p(basePort(43600));
    LessonPackage package = test::samplePackage();
    QVERIFY(p.receive(package));
    const std::string folder = p.lessonFolder().string();

    const struct {
        const char* name;
        bool opens;
    } types[] = {{"Lesson_a.doc", true}, {"Lesson_b.RTF", true}, {"Lesson_c.xls", true}, {"Lesson_d.pdf", true},
                 {"Lesson_e.odt", true}, {"Lesson_f.ods", true}, {"Lesson_g.txt", false}, {"Lesson_h", false}};
    for (const auto& type : types) {
        package.record.setText(LessonRecord::Instruction, type.name);
        QVERIFY(p.receive(package));
        p.documents.opened.clear();
        QSignalSpy told(p.task.get(), &LessonTask::informationRequested);
        p.task->openInstruction();
        QCOMPARE(p.documents.opened, type.opens ? std::vector<std::string>{folder + (type.name + 7)} : std::vector<std::string>{});
        // An instruction sheet this PC cannot open is not passed over in silence.
        QCOMPARE(told.count(), type.opens ? 0 : 1);
        if (!type.opens)
            QCOMPARE(told.first().first().toString(), LessonTask::InstructionNotOpenedMessage);
    }
    // Nor one whose type no application on the PC takes.
    {
        package.record.setText(LessonRecord::Instruction, "Lesson_a.doc");
        QVERIFY(p.receive(package));
        p.documents.unhandled = {".doc"};
        QSignalSpy told(p.task.get(), &LessonTask::informationRequested);
        p.task->openInstruction();
        QCOMPARE(told.count(), 1);
        QCOMPARE(told.first().first().toString(), LessonTask::InstructionNotOpenedMessage);
        p.documents.unhandled.clear();
    }

    // Without a program of its own the worksheet opens in the default application, also when the
    // lesson's program is not on this PC; without one for its type the pupil hears so.
    QSignalSpy information(p.task.get(), &LessonTask::informationRequested);
    for (const char* program : {"", "/usr/share/applications/nicht-hier.desktop"}) {
        package.record.setText(LessonRecord::OpenProgPath, program);
        QVERIFY(p.receive(package));
        p.documents.opened.clear();
        p.task->openWorksheet();
        QCOMPARE(p.documents.opened, std::vector<std::string>{folder + "Bruchrechnen.doc"});
    }
    QCOMPARE(information.count(), 0);
    p.documents.unhandled = {".doc"};
    p.task->openWorksheet();
    QCOMPARE(information.count(), 1);
    QCOMPARE(information.first().first().toString(), LessonTask::WorksheetNotOpenedMessage);
    p.documents.unhandled.clear();
    package.record.setText(LessonRecord::OpenProgPath, "");

    // "Internet" in a lesson without the browser: disabled on the bar, and nothing opens.
    QSignalSpy bar(p.task.get(), &LessonTask::barShown);
    p.task->confirmationClosed();
    QCOMPARE(bar.count(), 1);
    QVERIFY(!bar.first().first().value<TaskBarValues>().internetEnabled);
    p.task->openInternet();
    QVERIFY(p.kiosk.empty());

    // With the browser: "1", the lesson's options, the address handed over at position 8, and
    // "Beenden" (position 7) allowed even where the lesson's options leave it out.
    package.record.setText(LessonRecord::IsBrowser, "Wahr");
    QVERIFY(p.receive(package));
    p.task->confirmationClosed();
    QVERIFY(bar.last().first().value<TaskBarValues>().internetEnabled);
    p.task->openInternet();
    QCOMPARE(p.kiosk, (std::vector<std::pair<std::string, std::string>>{{"10010001100", "http://schule.example/"}}));
    package.record.setText(LessonRecord::Browser, "");
    QVERIFY(p.receive(package));
    p.task->openInternet();
    QCOMPARE(p.kiosk.back().first, std::string("100000011"));
    // The browser the task opened goes when the task ends; a task that opened none hides nothing.
    const int hiddenBefore = p.kioskHidden;
    p.task->confirmationClosed();
    p.task->finish();
    QCOMPARE(p.kioskHidden, hiddenBefore + 1);
    package.record.setText(LessonRecord::IsBrowser, "Falsch");
    QVERIFY(p.receive(package));
    p.task->confirmationClosed();
    p.task->finish();
    QCOMPARE(p.kioskHidden, hiddenBefore + 1);

    // Row 25 names a desktop entry: it starts with the worksheet as its one argument, through
    // gio as the desktop does; opened at once when row 15 asks for it.
    QTemporaryDir entries;
    const QString record = entries.filePath("argument.txt");
    const QString script = entries.filePath("record.sh");
    QFile scriptFile(script);
    QVERIFY(scriptFile.open(QIODevice::WriteOnly));
    scriptFile.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" > '%1'\n").arg(record).toUtf8());
    scriptFile.close();
    scriptFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString entry = entries.filePath("arbeitsblatt.desktop");
    QFile entryFile(entry);
    QVERIFY(entryFile.open(QIODevice::WriteOnly));
    entryFile.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Arbeitsblatt\nExec=%1 %f\n").arg(script).toUtf8());
    entryFile.close();
    // The test's own user stands in for the pupil.
    UserSessionLauncher launcher{PupilSession::current(), {}, {}, true};
    DesktopProgramStarter desktop(launcher);
    Pupil withGio(basePort(43650));
    LessonTask::Parts parts{withGio.settings, withGio.agent->documents(), *withGio.restrictions, withGio.documents, desktop,
                            {}, {}, {}, std::nullopt, 60000, std::nullopt};
    withGio.task = std::make_unique<LessonTask>(parts);
    withGio.task->registerWith(withGio.agent->hooks(), withGio.agent->dispatcher());
    package.record.setText(LessonRecord::OpenProgPath, entry.toStdString());
    package.record.setText(LessonRecord::IsAutoOpen, "Wahr");
    QVERIFY(withGio.receive(package));
    withGio.task->confirmationClosed();
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(test::readFile(record.toStdString())),
                              QString::fromStdString(withGio.lessonFolder().string() + "Bruchrechnen.doc|"), 10000);
    QVERIFY(withGio.documents.opened.empty());

    // An opener that fails after it was started (no application, an entry it cannot launch):
    // the pupil is told, not left waiting for a worksheet that never comes.
    DesktopProgramStarter failing(launcher, "/bin/false");
    withGio.task = std::make_unique<LessonTask>(LessonTask::Parts{withGio.settings, withGio.agent->documents(),
                                                                  *withGio.restrictions, withGio.documents, failing,
                                                                  {}, {}, {}, std::nullopt, 60000, std::nullopt});
    withGio.task->registerWith(withGio.agent->hooks(), withGio.agent->dispatcher());
    package.record.setText(LessonRecord::IsAutoOpen, "Falsch");
    QVERIFY(withGio.receive(package));
    QSignalSpy told(withGio.task.get(), &LessonTask::informationRequested);
    withGio.task->openWorksheet();
    QVERIFY(told.wait(10000));
    QCOMPARE(told.first().first().toString(), LessonTask::WorksheetNotOpenedMessage);
}

QTEST_GUILESS_MAIN(LessonTaskTest)
#include "LessonTaskTest.moc"
