#include "platform/ProcessTable.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <filesystem>

using namespace varnel;
namespace fs = std::filesystem;

namespace {

// A copy of `program` at `path`, so a process runs from a known file.
QString copyOf(const char* program, const QString& path)
{
    fs::copy_file(program, path.toStdString(), fs::copy_options::overwrite_existing);
    return path;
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
};

QTEST_GUILESS_MAIN(ProcessTableTest)
#include "ProcessTableTest.moc"
