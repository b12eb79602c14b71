#include "platform/ProcessTable.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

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
};

QTEST_GUILESS_MAIN(ProcessTableTest)
#include "ProcessTableTest.moc"
