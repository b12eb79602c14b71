// `GET_RUNNING_APPS` and `DESTROY_APPS` against real processes started from known files: the
// list the master gets, and the kill of exactly the first process of a program. Only the pupil's
// processes count: the same program run by root or by another user is neither listed nor ended.
// Needs root (a test user stands in for the pupil).
#include "ClientTestSupport.h"

#include "client/core/ClientAgent.h"
#include "client/core/RunningAppsCommands.h"
#include "client/core/TMainObject.h"
#include "client/core/TProcList.h"
#include "common/TreeListStream.h"
#include "platform/testing/SystemTestUser.h"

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
    explicit Agent(uid_t pupil) : folder(BasePort, true, test::loopbackAddress()), settings(folder.path())
    {
        ClientAgentOptions options;
        options.timings.signInIntervalMs = 60 * 60 * 1000; // no sign-in during these tests
        options.listenAddress = QHostAddress(test::loopbackAddress());
        agent = std::make_unique<ClientAgent>(settings, options);
        agent->firstActivation();
        commands = std::make_unique<RunningAppsCommands>(*agent, pupil);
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

// Starts `program` as the user `uid` (its group `gid`, no other groups).
void startAs(QProcess& process, uid_t uid, gid_t gid, const QString& program, const QStringList& arguments)
{
    process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid),
                                                          QStringLiteral("--clear-groups"), program}
                                                 + arguments);
}

} // namespace

class RunningAppsTest : public QObject {
    Q_OBJECT
private slots:
    void listsAndEndsExactlyTheFirstProcessOfAProgram()
    {
        testing::SystemTestUser pupil("apps");
        Agent a(pupil.uid());
        QTemporaryDir folder;
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                         | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
        const auto copy = [&](const QString& name) {
            const QString path = folder.filePath(name);
            fs::copy_file("/bin/sleep", path.toStdString());
            return QString::fromStdString(fs::canonical(path.toStdString()).string());
        };
        const QString notepad = copy("notepad"), pad = copy("pad");
        // The same program run by root (the system) and by another user: never the pupil's.
        QProcess ofRoot, ofNobody;
        ofRoot.start(pad, {"60"});
        startAs(ofNobody, 65534, 65534, pad, {"60"});
        QVERIFY(ofRoot.waitForStarted() && ofNobody.waitForStarted());
        QProcess first, second, other;
        startAs(first, pupil.uid(), pupil.gid(), notepad, {"60"});
        QVERIFY(first.waitForStarted());
        startAs(second, pupil.uid(), pupil.gid(), notepad, {"60"});
        QVERIFY(second.waitForStarted());
        startAs(other, pupil.uid(), pupil.gid(), pad, {"60"});
        QVERIFY(other.waitForStarted());

        // Only the pupil's processes, with nothing of root's (the agent's own included).
        std::vector<std::string> before;
        QTRY_VERIFY((before = fetchList(), std::count(before.begin(), before.end(), notepad.toStdString()) == 2));
        QCOMPARE(std::count(before.begin(), before.end(), pad.toStdString()), 1);
        QCOMPARE(before.size(), std::size_t(3));

        // "pad" is a substring of "notepad": only the process of that very file ends, and only
        // the pupil's, although root's and the other user's run the same file.
        QSignalSpy kills(a.commands.get(), &RunningAppsCommands::killFinished);
        auto padLine = sendLine("DESTROY_APPS," + pad.toStdString());
        QTRY_COMPARE(kills.size(), 1);
        QVERIFY(kills[0][0].toBool());
        QTRY_VERIFY(!running(other));
        QVERIFY(running(first) && running(second));
        auto padAgain = sendLine("DESTROY_APPS," + pad.toStdString());
        QTRY_COMPARE(kills.size(), 2);
        QVERIFY(!kills[1][0].toBool());
        QVERIFY(running(ofRoot) && running(ofNobody));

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
        QTRY_COMPARE(kills.size(), 5);
        QVERIFY(!kills[3][0].toBool() && !kills[4][0].toBool());
        QVERIFY(running(younger) && running(ofRoot) && running(ofNobody));
        for (QProcess* process : {&younger, &ofRoot, &ofNobody}) {
            process->kill();
            process->waitForFinished();
        }
    }

    void withoutAPupilsSessionNothingIsListedOrEnded()
    {
        // An agent that found no pupil's session, and one whose session is root's: the system's
        // processes stay out of reach.
        for (const std::optional<uid_t> user : {std::optional<uid_t>(), std::optional<uid_t>(0)}) {
            TProcList processes(user);
            processes.Refresh();
            QCOMPARE(processes.count(), 0);
            QCOMPARE(processes.FindProcessId("/usr/bin/sleep"), pid_t(0));
        }
    }
};

QTEST_GUILESS_MAIN(RunningAppsTest)
#include "RunningAppsTest.moc"
