#include "platform/ProcessTable.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace varnel;
namespace fs = std::filesystem;

namespace {

// A copy of `program` at `path`, so a process runs from a known file.
QString copyOf(const char* program, const QString& path)
{
    fs::copy_file(program, path.toStdString(), fs::copy_options::overwrite_existing);
    return path;
}

int switchedPipe = -1;

// The pupil's program: on SIGTERM it takes back the rights of root it kept as its saved user (as a
// set-user-id program it started would have them) and says so.
void becomeRootOnTerm(int)
{
    if (::seteuid(0) == 0)
        (void)::write(switchedPipe, "!", 1);
}

bool lists(pid_t pid, const std::string& executable)
{
    for (const auto& process : runningProcesses())
        if (process.pid == pid)
            return process.executable == executable;
    return false;
}

} // namespace

class ProcessTableTest : public QObject {
    Q_OBJECT
private slots:
    void listsProcessesByTheRealFileTheyRun()
    {
        QTemporaryDir folder;
        const QString sleeper = copyOf("/bin/sleep", folder.filePath("sleeper"));
        QVERIFY(QFile::link(sleeper, folder.filePath("link-to-sleeper")));
        QProcess direct, throughLink;
        direct.start(sleeper, {"30"});
        throughLink.start(folder.filePath("link-to-sleeper"), {"30"});
        QVERIFY(direct.waitForStarted() && throughLink.waitForStarted());
        const std::string real = fs::canonical(sleeper.toStdString()).string();
        QTRY_VERIFY(lists(pid_t(direct.processId()), real));
        QVERIFY(lists(pid_t(throughLink.processId()), real));

        const auto processes = runningProcesses();
        QVERIFY(std::is_sorted(processes.begin(), processes.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; }));
        direct.kill();
        throughLink.kill();
        direct.waitForFinished();
        throughLink.waitForFinished();
    }

    void endsAProcessWithSigtermAndOneThatIgnoresItWithSigkill()
    {
        QTemporaryDir folder;
        const QString sleeper = copyOf("/bin/sleep", folder.filePath("sleeper"));
        const QString shell = copyOf("/bin/sh", folder.filePath("stubborn-sh"));
        // The stubborn shell tells when its trap is set, so SIGTERM cannot come before it. The
        // kill and give-up times are far beyond the wait for the end: SIGTERM alone must end the
        // sleeper, and the end is told when the process is gone, not when the ender gives up.
        const struct {
            QString program;
            QStringList arguments;
            int killAfterMs;
            int signal;
        } cases[] = {
            {sleeper, {"30"}, 120000, SIGTERM},
            {shell, {"-c", "trap '' TERM; echo ready; while :; do sleep 0.05; done"}, 300, SIGKILL},
        };
        for (const auto& c : cases) {
            const std::string real = fs::canonical(c.program.toStdString()).string();
            QProcess process;
            process.start(c.program, c.arguments);
            QVERIFY(process.waitForStarted());
            if (c.signal == SIGKILL) {
                QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), 30000);
                QCOMPARE(process.readLine(), QByteArray("ready\n"));
            }
            QTRY_VERIFY(lists(pid_t(process.processId()), real));
            ProcessEnder ender;
            std::optional<bool> ended;
            ender.end(pid_t(process.processId()), real, c.killAfterMs, 120000, [&](bool e) { ended = e; });
            QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), 30000);
            QVERIFY2(*ended, qPrintable(c.program));
            QTRY_COMPARE_WITH_TIMEOUT(process.state(), QProcess::NotRunning, 30000);
            QCOMPARE(process.exitStatus(), QProcess::CrashExit);
            QCOMPARE(process.exitCode(), c.signal);
        }
    }

    void neverSignalsAProcessThatRunsAnotherFile()
    {
        QProcess process;
        process.start("/bin/sleep", {"30"});
        QVERIFY(process.waitForStarted());
        ProcessEnder ender;
        std::optional<bool> ended;
        ender.end(pid_t(process.processId()), "/usr/bin/not-this-one", 100, 500, [&](bool e) { ended = e; });
        QVERIFY(ended.has_value() && !*ended); // at once, without a signal
        // Still running: it ends by the kill sent now, not by a signal of the ender's.
        process.kill();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), SIGKILL);

        ender.end(0, "/bin/sleep", 100, 500, [&](bool e) { ended = e; });
        QVERIFY(!*ended);
    }

    void checksTheOwnerAgainBeforeTheKill()
    {
        if (::geteuid() != 0)
            QSKIP("a process of another user needs root");
        const uid_t pupil = 4713;
        int ends[2];
        QVERIFY(::pipe(ends) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            switchedPipe = ends[1];
            ::signal(SIGTERM, becomeRootOnTerm);
            if (::setresuid(pupil, pupil, 0) != 0)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ends[1]);
        const std::string self = fs::canonical("/proc/self/exe").string();
        const auto isThePupils = [&] {
            const auto processes = runningProcesses();
            return std::any_of(processes.begin(), processes.end(),
                               [&](const RunningProcess& p) { return p.pid == child && p.belongsTo(pupil); });
        };
        QTRY_VERIFY(isThePupils());

        ProcessEnder ender;
        ender.onlyOfUser(pupil);
        std::optional<bool> ended;
        ender.end(child, self, 3000, 5000, [&](bool e) { ended = e; });
        // SIGTERM reached it while it was the pupil's; then it became root's.
        char mark = 0;
        QCOMPARE(::read(ends[0], &mark, 1), ssize_t(1));
        QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), 8000);
        QVERIFY(!*ended);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, WNOHANG), pid_t(0)); // no SIGKILL came
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ::close(ends[0]);
    }
};

QTEST_GUILESS_MAIN(ProcessTableTest)
#include "ProcessTableTest.moc"
