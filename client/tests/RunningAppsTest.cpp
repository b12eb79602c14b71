// `GET_RUNNING_APPS` and `DESTROY_APPS` against real processes started from known files: the
// list the master gets, and the kill of exactly the first process of a program.
#include "ClientTestSupport.h"

#include "client/core/ClientAgent.h"
#include "client/core/RunningAppsCommands.h"
#include "client/core/TMainObject.h"
#include "common/TreeListStream.h"

#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

using namespace varnel;
using namespace varnel::client;
namespace fs = std::filesystem;

namespace {

constexpr int BasePort = 44960;

struct Agent {
    Agent() : folder(BasePort, true, test::loopbackAddress()), settings(folder.path())
    {
        ClientAgentOptions options;
        options.timings.signInIntervalMs = 60 * 60 * 1000; // no sign-in during these tests
        options.listenAddress = QHostAddress(test::loopbackAddress());
        agent = std::make_unique<ClientAgent>(settings, options);
        agent->firstActivation();
        commands = std::make_unique<RunningAppsCommands>(*agent);
    }

    test::ClientFolder folder;
    TMainObject settings;
    std::unique_ptr<ClientAgent> agent;
    std::unique_ptr<RunningAppsCommands> commands;
};

std::unique_ptr<QTcpSocket> sendLine(const std::string& line)
{
    return test::sendCommand(BasePort + 1, line);
}

// The process list as the master reads it.
std::vector<std::string> fetchList()
{
    auto socket = sendLine("GET_RUNNING_APPS");
    if (!socket)
        return {};
    const std::optional<std::string> block = test::awaitBlock(*socket, 8000);
    std::vector<std::string> paths;
    if (block)
        for (const auto& row : TreeListStream::parse(*block).rows) {
            if (row.values.size() != 1 || !row.children.empty())
                return {"malformed row"};
            paths.push_back(row.value(0));
        }
    return paths;
}

bool running(QProcess& process)
{
    return process.state() == QProcess::Running;
}

} // namespace

class RunningAppsTest : public QObject {
    Q_OBJECT
private slots:
    void listsAndEndsExactlyTheFirstProcessOfAProgram()
    {
        Agent a;
        QTemporaryDir folder;
        const auto copy = [&](const QString& name) {
            const QString path = folder.filePath(name);
            fs::copy_file("/bin/sleep", path.toStdString());
            return QString::fromStdString(fs::canonical(path.toStdString()).string());
        };
        const QString notepad = copy("notepad"), pad = copy("pad");
        QProcess first, second, other;
        first.start(notepad, {"60"});
        QVERIFY(first.waitForStarted());
        second.start(notepad, {"60"});
        QVERIFY(second.waitForStarted());
        other.start(pad, {"60"});
        QVERIFY(other.waitForStarted());

        const std::vector<std::string> before = fetchList();
        QCOMPARE(std::count(before.begin(), before.end(), notepad.toStdString()), 2);
        QCOMPARE(std::count(before.begin(), before.end(), pad.toStdString()), 1);
        QVERIFY(std::none_of(before.begin(), before.end(), [](const std::string& p) { return p.empty(); }));

        // "pad" is a substring of "notepad": only the process of that very file ends.
        QSignalSpy kills(a.commands.get(), &RunningAppsCommands::killFinished);
        auto padLine = sendLine("DESTROY_APPS," + pad.toStdString());
        QTRY_COMPARE(kills.size(), 1);
        QVERIFY(kills[0][0].toBool());
        QTRY_VERIFY(!running(other));
        QVERIFY(running(first) && running(second));

        // Two of the same program: the first one in process order ends, the list after the kill
        // (asked for right behind it) no longer shows it.
        const pid_t firstPid = pid_t(std::min(first.processId(), second.processId()));
        QProcess& older = pid_t(first.processId()) == firstPid ? first : second;
        QProcess& younger = &older == &first ? second : first;
        auto killLine = sendLine("DESTROY_APPS," + notepad.toStdString());
        const std::vector<std::string> after = fetchList();
        QCOMPARE(std::count(after.begin(), after.end(), notepad.toStdString()), 1);
        QCOMPARE(std::count(after.begin(), after.end(), pad.toStdString()), 0);
        QTRY_VERIFY(!running(older));
        QVERIFY(running(younger));

        // A path no process runs, and a line without a path, end nothing.
        auto nothing = sendLine("DESTROY_APPS," + folder.filePath("nothing").toStdString());
        auto noPath = sendLine("DESTROY_APPS");
        QTRY_COMPARE(kills.size(), 4);
        QVERIFY(!kills[2][0].toBool() && !kills[3][0].toBool());
        QVERIFY(running(younger));
        younger.kill();
        younger.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(RunningAppsTest)
#include "RunningAppsTest.moc"
