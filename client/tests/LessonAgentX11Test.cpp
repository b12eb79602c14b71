// The real agent program on a private X display, on a bare display and under openbox, with a
// master on loopback: a lesson package arrives, the documents lie in the lesson folder, the pupil
// types the confirmation with xdotool, the master hears `LESSON`, the task bar lies 1 pixel high
// across the top and opens to 56 pixels when the pointer touches the top, and the master fetches
// the result byte for byte, "NoFile.txt" when there is none, and nothing through a link.
#include "client/tests/ClientTestSupport.h"
#include "client/tests/FakeMaster.h"
#include "client/tests/FreeBasePort.h"
#include "client/tests/LessonPackages.h"
#include "platform/testing/X11WindowManager.h"
#include "platform/testing/XvfbServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

#include <filesystem>
#include <memory>

using namespace varnel;
using namespace varnel::client;
namespace fs = std::filesystem;

namespace {

// xdotool on the test's display; its output, or nothing when it failed.
std::optional<QString> xdotool(const std::string& display, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The first visible window whose title is exactly `title`.
QString windowNamed(const std::string& display, const QString& title)
{
    const auto found = xdotool(display, {"search", "--onlyvisible", "--name", "^" + title + "$"});
    return found ? found->split('\n').first() : QString();
}

QRect geometryOf(const std::string& display, const QString& window)
{
    const auto shell = xdotool(display, {"getwindowgeometry", "--shell", window});
    if (!shell)
        return {};
    QMap<QString, int> values;
    for (const QString& line : shell->split('\n')) {
        const auto parts = line.split('=');
        if (parts.size() == 2)
            values[parts[0]] = parts[1].toInt();
    }
    return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
}

// Whether the agent's server on `port` takes connections from the master's address.
bool accepts(int port)
{
    QTcpSocket socket;
    socket.bind(QHostAddress(test::loopbackAddress()), 0);
    socket.connectToHost(QHostAddress(test::loopbackAddress()), quint16(port));
    return socket.waitForConnected(500);
}

struct RealAgent {
    RealAgent(const std::string& display, int basePort)
        : folder(basePort, true, test::loopbackAddress())
    {
        folder.writeRestore(false, false, false, false);
        // An agent started as root without a pupil's session reads results with the rights of
        // "nobody": the lesson folder must be reachable, as the data folder is on a real PC.
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ExeGroup | QFileDevice::ExeOther);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(VARNEL_CLIENT_EXE), {QStringLiteral("--home"), folder.path()});
    }
    ~RealAgent()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(2000);
    }

    test::ClientFolder folder;
    QProcess process;
};

// `GET_WORKRESULT` as the master sends it; the reply block, or nothing within `waitMs`.
std::optional<std::string> fetchResult(int basePort, int waitMs = 2000)
{
    const auto socket = test::sendCommand(basePort + 1, "GET_WORKRESULT");
    return socket ? test::awaitBlock(*socket, waitMs) : std::nullopt;
}

} // namespace

class LessonAgentX11Test : public QObject {
    Q_OBJECT
private slots:
    void aLessonFromPackageToResult_data();
    void aLessonFromPackageToResult();
};

void LessonAgentX11Test::aLessonFromPackageToResult_data()
{
    QTest::addColumn<QString>("windowManager");
    QTest::addColumn<int>("firstPort");
    QTest::newRow("bare display") << QString() << 43500;
    QTest::newRow("openbox") << QStringLiteral("openbox") << 43550;
}

void LessonAgentX11Test::aLessonFromPackageToResult()
{
    QFETCH(QString, windowManager);
    QFETCH(int, firstPort);
    testing::XvfbServer server(1280, 1024, 190, 199);
    const std::string& display = server.name();
    std::unique_ptr<testing::X11WindowManager> manager;
    if (!windowManager.isEmpty())
        manager = std::make_unique<testing::X11WindowManager>(display, windowManager.toStdString());
    const int base = test::freeBasePort(firstPort, 10, 5, {0, 1, 5, 9});
    test::FakeMaster master;
    master.setReply("LOGIN", test::replyTree({"OK"}));
    QVERIFY(master.listen(quint16(base)));
    RealAgent agent(display, base);
    QVERIFY(agent.process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!master.lines.isEmpty() && master.lines.first().rfind("LOGIN,", 0) == 0, 15000);

    const LessonPackage package = test::samplePackage();
    QVERIFY(QTest::qWaitFor([base] { return accepts(base + 9); }, 5000));
    QVERIFY(test::sendBlockTo(test::loopbackAddress(), base + 9, package.save()));
    const fs::path lessonFolder =
        agent.folder.dataFile("Lesson") / "Mathematik" / "Bruchrechnen" / "17.12.2026 - 7a - Raum 1" / test::LessonIdent;
    QTRY_COMPARE_WITH_TIMEOUT(test::readFile(lessonFolder / "Bruchrechnen.doc"), *package.worksheet, 30000);
    QCOMPARE(test::readFile(lessonFolder / "Aufgabe.doc"), *package.instruction);

    // The pupil confirms with class, name and first name.
    QString dialog;
    QTRY_VERIFY_WITH_TIMEOUT(!(dialog = windowNamed(display, "Aufgabe")).isEmpty(), 30000);
    QVERIFY(xdotool(display, {"windowfocus", "--sync", dialog}));
    QTest::qWait(300);
    for (const char* field : {"7a", "Berg", "Anna"}) {
        QVERIFY(xdotool(display, {"type", "--delay", "30", field}));
        QVERIFY(xdotool(display, {"key", "Tab"}));
    }
    QVERIFY(xdotool(display, {"key", "Return"}));
    const std::string lesson = std::string("LESSON,\"7a\",\"Berg\",\"Anna\",") + test::LessonIdent + "\",\"PC 07\"";
    QTRY_VERIFY_WITH_TIMEOUT(master.lines.contains(lesson), 30000);

    // The bar: along the whole top edge, 1 pixel high, 56 when the pointer touches the top.
    QString bar;
    QTRY_VERIFY_WITH_TIMEOUT(!(bar = windowNamed(display, "Aufgabenverwaltung")).isEmpty(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(geometryOf(display, bar), QRect(0, 0, 1280, 1), 30000);
    QVERIFY(xdotool(display, {"mousemove", "640", "0"}));
    QTRY_COMPARE_WITH_TIMEOUT(geometryOf(display, bar), QRect(0, 0, 1280, 56), 30000);
    QVERIFY(xdotool(display, {"mousemove", "640", "40"}));
    QTest::qWait(300);
    QCOMPARE(geometryOf(display, bar), QRect(0, 0, 1280, 56)); // still on the bar
    QVERIFY(xdotool(display, {"mousemove", "640", "500"}));
    QTRY_COMPARE_WITH_TIMEOUT(geometryOf(display, bar), QRect(0, 0, 1280, 1), 30000);

    // The master collects: the worksheet byte for byte, and the bar goes.
    QCOMPARE(fetchResult(base), package.worksheet);
    QTRY_VERIFY_WITH_TIMEOUT(windowNamed(display, "Aufgabenverwaltung").isEmpty(), 30000);
    fs::remove(lessonFolder / "Bruchrechnen.doc");
    QCOMPARE(fetchResult(base), std::optional<std::string>("Ergebnisdokument wurde nicht gefunden.\r\n"));
    fs::create_symlink("/etc/shadow", lessonFolder / "Bruchrechnen.doc");
    QCOMPARE(fetchResult(base, 1500), std::nullopt);
    QCOMPARE(agent.process.state(), QProcess::Running);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    LessonAgentX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "LessonAgentX11Test.moc"
