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
        const struct {
            QString program;
            QStringList arguments;
            int killAfterMs;
        } cases[] = {
            {sleeper, {"30"}, 3000}, // ends on SIGTERM
            {shell, {"-c", "trap '' TERM; while :; do sleep 0.05; done"}, 300}, // needs SIGKILL
        };
        for (const auto& c : cases) {
            const std::string real = fs::canonical(c.program.toStdString()).string();
            QProcess process;
            process.start(c.program, c.arguments);
            QVERIFY(process.waitForStarted());
            QTRY_VERIFY(lists(pid_t(process.processId()), real));
            ProcessEnder ender;
            std::optional<bool> ended;
            QElapsedTimer clock;
            clock.start();
            ender.end(pid_t(process.processId()), real, c.killAfterMs, 5000, [&](bool e) { ended = e; });
            QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), 6000);
            QVERIFY2(*ended, qPrintable(c.program));
            QVERIFY(clock.elapsed() < 4000);
            QTRY_COMPARE(process.state(), QProcess::NotRunning);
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
        QVERIFY(!process.waitForFinished(300));
        process.kill();
        process.waitForFinished();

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
