// The outgoing command queue against fake pupil PCs on loopback addresses: what goes on the wire,
// reply blocks with their time-out and cap, replies written into files at a minimum rate,
// unreachable PCs, order per PC, and slow transfers that hold up no command to another PC.
#include "master/core/net/CommandQueue.h"
#include "master/core/net/ReplyFile.h"
#include "master/tests/support/BlackHole.h"
#include "master/tests/support/FakePupil.h"
#include "master/tests/support/TestPorts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace varnel;
using namespace varnel::master;
using namespace varnel::master::net;
using varnel::master::test::BlackHole;
using varnel::master::test::FakePupil;
using Status = CommandOutcome::Status;

namespace {

const quint16 PupilPort = varnel::master::test::portOfThisProcess(46100);

QByteArray bigEndian(qint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((static_cast<quint32>(value) >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A pupil PC that answers every request with `answer` one byte every `pauseMs`.
class TricklePupil : public QObject {
public:
    TricklePupil(const QString& address, quint16 port, QByteArray answer, int pauseMs)
        : answer(std::move(answer)), pauseMs(pauseMs)
    {
        server.listen(QHostAddress(address), port);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                socket->readAll();
                if (socket->findChild<QTimer*>())
                    return;
                auto* timer = new QTimer(socket);
                connect(timer, &QTimer::timeout, socket, [this, socket, sent = qsizetype(0)]() mutable {
                    if (sent < this->answer.size())
                        socket->write(this->answer.mid(sent++, 1));
                });
                timer->start(this->pauseMs);
            });
        });
    }

private:
    QTcpServer server;
    QByteArray answer;
    int pauseMs;
};

} // namespace

class CommandQueueTest : public QObject {
    Q_OBJECT

private slots:
    void sendsALineOnItsOwnConnection();
    void sendsABlockWithItsCount();
    void readsOneReplyBlock_data();
    void readsOneReplyBlock();
    void writesAReplyIntoItsFileOnlyWhenWhole_data();
    void writesAReplyIntoItsFileOnlyWhenWhole();
    void aReplyFileKeptBesideAnOlderOneHasTheModeItWasGiven();
    void aTrickleOfAReplyIsGivenUpAfterTheGraceTime();
    void slowTransfersHoldUpNoCommandToAnotherPc();
    void refusedConnectionIsUnreachable();
    void anUnreachablePcDoesNotHoldUpTheOthers();
    void keepsTheOrderOfOnePc();
    void completionsComeFromTheEventLoop();
};

void CommandQueueTest::sendsALineOnItsOwnConnection()
{
    FakePupil pupil(QStringLiteral("127.0.0.20"), PupilPort);
    QVERIFY(pupil.isListening());
    CommandQueue queue;
    std::optional<CommandOutcome> outcome;
    queue.submit(OutgoingCommand::line(QStringLiteral("127.0.0.20"), PupilPort, "GiveScreen,50"),
        [&](const CommandOutcome& o) { outcome = o; });
    QTRY_VERIFY(outcome.has_value());
    QCOMPARE(outcome->status, Status::Sent);
    QTRY_COMPARE(pupil.connections().size(), std::size_t(1));
    QTRY_VERIFY(pupil.connections()[0]->closedByMaster);
    QCOMPARE(pupil.connections()[0]->received, QByteArray("GiveScreen,50\r\n"));
    QCOMPARE(queue.pending(), 0);
}

void CommandQueueTest::sendsABlockWithItsCount()
{
    FakePupil pupil(QStringLiteral("127.0.0.21"), PupilPort);
    CommandQueue queue;
    const std::string payload(70000, 'p'); // more than one socket write
    bool done = false;
    queue.submit(OutgoingCommand::block(QStringLiteral("127.0.0.21"), PupilPort, payload),
        [&](const CommandOutcome& o) { done = o.status == Status::Sent; });
    QTRY_VERIFY(done);
    QTRY_VERIFY(!pupil.connections().empty() && pupil.connections()[0]->closedByMaster);
    QCOMPARE(pupil.connections()[0]->received, bigEndian(70000) + QByteArray::fromStdString(payload));
}

void CommandQueueTest::readsOneReplyBlock_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("closeWithoutAnswer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("block") << bigEndian(3) + "abc" << false << int(Status::Replied) << QByteArray("abc");
    QTest::newRow("empty block") << bigEndian(0) << false << int(Status::Replied) << QByteArray();
    QTest::newRow("bytes after the block are ignored")
        << bigEndian(2) + "ab" + "junk" << false << int(Status::Replied) << QByteArray("ab");
    QTest::newRow("over the cap") << bigEndian(17) + QByteArray(17, 'x') << false << int(Status::BadReply) << QByteArray();
    QTest::newRow("negative count") << bigEndian(-1) << false << int(Status::BadReply) << QByteArray();
    QTest::newRow("cut block") << bigEndian(10) + "abc" << false << int(Status::NoReply) << QByteArray();
    QTest::newRow("silence") << QByteArray() << false << int(Status::NoReply) << QByteArray();
    QTest::newRow("closed without answer") << QByteArray() << true << int(Status::NoReply) << QByteArray();
}

void CommandQueueTest::readsOneReplyBlock()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, closeWithoutAnswer);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);

    FakePupil pupil(QStringLiteral("127.0.0.22"), PupilPort);
    pupil.answerWith(answer);
    pupil.closeOnRequest(closeWithoutAnswer);
    CommandQueue queue;
    std::optional<CommandOutcome> outcome;
    queue.submit(OutgoingCommand::line(QStringLiteral("127.0.0.22"), PupilPort, "GET_RUNNING_APPS").expectReply(300, 16),
        [&](const CommandOutcome& o) { outcome = o; });
    QTRY_VERIFY(outcome.has_value());
    QCOMPARE(int(outcome->status), status);
    QCOMPARE(outcome->reply, reply);
    QCOMPARE(outcome->ok(), status == int(Status::Replied));
    QTRY_VERIFY(pupil.connections()[0]->closedByMaster || closeWithoutAnswer);
    QCOMPARE(pupil.connections()[0]->received, QByteArray("GET_RUNNING_APPS\r\n"));
}

void CommandQueueTest::writesAReplyIntoItsFileOnlyWhenWhole_data()
{
    readsOneReplyBlock_data();
}

void CommandQueueTest::writesAReplyIntoItsFileOnlyWhenWhole()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, closeWithoutAnswer);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);

    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("Anna_Berg.doc"));
    const QString parts = folder.filePath(QStringLiteral("parts"));
    QFile older(target);
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write("older result");
    older.close();
    FakePupil pupil(QStringLiteral("127.0.0.27"), PupilPort);
    pupil.answerWith(answer);
    pupil.closeOnRequest(closeWithoutAnswer);
    CommandQueue queue;
    std::optional<CommandOutcome> outcome;
    queue.submit(OutgoingCommand::line(QStringLiteral("127.0.0.27"), PupilPort, "GET_WORKRESULT")
                     .expectReplyInto(std::make_shared<ReplyFile>(target, parts), {std::chrono::milliseconds(300), 1024}, 16),
        [&](const CommandOutcome& o) { outcome = o; });
    QTRY_VERIFY(outcome.has_value());
    QCOMPARE(int(outcome->status), status);
    QVERIFY(outcome->reply.isEmpty()); // nothing of it is held
    // The target is the whole reply, or still the older file; no temporary file is left.
    QCOMPARE(readFile(target), status == int(Status::Replied) ? reply : QByteArray("older result"));
    QCOMPARE(QDir(parts).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Anna_Berg.doc")});
}

// A file that must not replace the one there lands beside it, numbered, with the mode it was
// given from the start (never the older file's, nor one that opens it to others).
void CommandQueueTest::aReplyFileKeptBesideAnOlderOneHasTheModeItWasGiven()
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("Anna_Berg.doc"));
    const QString parts = folder.filePath(QStringLiteral("parts"));
    QFile older(target);
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write("erstes Ergebnis");
    older.close();
    for (const auto& [content, name] : {std::pair{"zweites", "Anna_Berg (2).doc"}, std::pair{"drittes", "Anna_Berg (3).doc"}}) {
        ReplyFile file(target, parts, {0640, true});
        file.begin();
        file.write(content);
        file.complete();
        QCOMPARE(file.target(), folder.filePath(QString::fromUtf8(name)));
        QCOMPARE(readFile(file.target()), QByteArray(content));
        QCOMPARE(QFileInfo(file.target()).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }
    QCOMPARE(readFile(target), QByteArray("erstes Ergebnis"));
    // Without the rule a file replaces its target; by default it is its owner's alone.
    ReplyFile replacing(target, parts);
    replacing.begin();
    replacing.write("ersetzt");
    replacing.complete();
    QCOMPARE(readFile(target), QByteArray("ersetzt"));
    QCOMPARE(QFileInfo(target).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
        QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(ReplyFile::numberedName(QStringLiteral("/a.b/ergebnis"), 2), QStringLiteral("/a.b/ergebnis (2)"));
    QCOMPARE(ReplyFile::numberedName(QStringLiteral("/a/.hidden"), 4), QStringLiteral("/a/.hidden (4)"));
}

void CommandQueueTest::aTrickleOfAReplyIsGivenUpAfterTheGraceTime()
{
    // A byte every 100 ms never leaves the connection idle for long, but comes at 10 bytes a second.
    TricklePupil trickle(QStringLiteral("127.0.0.28"), PupilPort, bigEndian(1000) + QByteArray(1000, 't'), 100);
    QTemporaryDir folder;
    const QString parts = folder.filePath(QStringLiteral("parts"));
    CommandQueue queue;
    std::optional<CommandOutcome> outcome;
    QElapsedTimer clock;
    clock.start();
    queue.submit(OutgoingCommand::line(QStringLiteral("127.0.0.28"), PupilPort, "GET_WORKRESULT")
                     .expectReplyInto(std::make_shared<ReplyFile>(folder.filePath(QStringLiteral("r.doc")), parts),
                         {std::chrono::milliseconds(500), 1024}),
        [&](const CommandOutcome& o) { outcome = o; });
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 30000);
    QCOMPARE(outcome->status, Status::NoReply);
    // The grace time plus what its few bytes earned, not the hundred seconds it would take (the
    // upper bound leaves room for a busy machine).
    QVERIFY2(clock.elapsed() >= 450 && clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("r.doc"))));
    QCOMPARE(QDir(parts).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void CommandQueueTest::slowTransfersHoldUpNoCommandToAnotherPc()
{
    // More PCs that never answer their transfer than both lanes hold together.
    const int silentPcs = 5;
    std::vector<std::unique_ptr<FakePupil>> silent;
    for (int i = 0; i < silentPcs; ++i)
        silent.push_back(std::make_unique<FakePupil>(QStringLiteral("127.0.0.%1").arg(30 + i), PupilPort));
    FakePupil other(QStringLiteral("127.0.0.40"), PupilPort);
    QTemporaryDir folder;
    CommandQueue queue(nullptr, 2, 2);
    int transfersDone = 0;
    for (int i = 0; i < silentPcs; ++i)
        queue.submit(OutgoingCommand::line(QStringLiteral("127.0.0.%1").arg(30 + i), PupilPort, "GET_WORKRESULT")
                         .expectReplyInto(std::make_shared<ReplyFile>(folder.filePath(QString::number(i)),
                                              folder.filePath(QStringLiteral("parts"))),
                             {std::chrono::milliseconds(120000), 1024}),
            [&](const CommandOutcome&) { ++transfersDone; });
    QTRY_COMPARE(queue.runningCount(CommandQueue::Lane::Transfer), 2);

    // The silent transfers wait two minutes for their results: a command queued behind them could
    // not be done before that, whereas one beside them is done at once.
    std::optional<CommandOutcome> sent;
    queue.submit(OutgoingCommand::line(QStringLiteral("127.0.0.40"), PupilPort, "SET_WORKREADY"),
        [&](const CommandOutcome& o) { sent = o; });
    QTRY_VERIFY_WITH_TIMEOUT(sent.has_value(), 30000);
    QVERIFY(sent->ok());
    QCOMPARE(transfersDone, 0); // still waiting for their results
    QCOMPARE(queue.runningCount(CommandQueue::Lane::Transfer), 2);
    QCOMPARE(queue.pending(), silentPcs);
}

void CommandQueueTest::refusedConnectionIsUnreachable()
{
    CommandQueue queue;
    std::optional<CommandOutcome> outcome;
    queue.submit(OutgoingCommand::line(QStringLiteral("127.0.0.23"), PupilPort, "MESSAGE,\"x\""),
        [&](const CommandOutcome& o) { outcome = o; });
    QTRY_VERIFY(outcome.has_value());
    QCOMPARE(outcome->status, Status::Unreachable);
    QVERIFY(!outcome->error.isEmpty());
}

void CommandQueueTest::anUnreachablePcDoesNotHoldUpTheOthers()
{
    BlackHole switchedOff("127.0.0.24", PupilPort);
    QVERIFY(switchedOff.isReady());
    FakePupil pupil(QStringLiteral("127.0.0.25"), PupilPort);
    CommandQueue queue;
    QStringList finished;
    QElapsedTimer clock;
    clock.start();
    qint64 unreachableAfter = 0;
    // A connect time-out long enough that the reachable PC is served first on a busy machine too.
    queue.submit(OutgoingCommand::line(QStringLiteral("127.0.0.24"), PupilPort, "GiveScreen,50").withConnectTimeout(3000),
        [&](const CommandOutcome& o) {
            finished.append(o.status == Status::Unreachable ? "off:unreachable" : "off:other");
            unreachableAfter = clock.elapsed();
        });
    queue.submit(OutgoingCommand::line(QStringLiteral("127.0.0.25"), PupilPort, "GiveScreen,50"),
        [&](const CommandOutcome& o) { finished.append(o.ok() ? "on:sent" : "on:failed"); });
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 30000);
    QCOMPARE(finished, (QStringList{"on:sent", "off:unreachable"}));
    // Qt's coarse timers may fire up to 5 % early.
    QVERIFY2(unreachableAfter >= 2850, qPrintable(QString::number(unreachableAfter)));
}

void CommandQueueTest::keepsTheOrderOfOnePc()
{
    FakePupil pupil(QStringLiteral("127.0.0.26"), PupilPort);
    CommandQueue queue;
    QStringList completed;
    for (int i = 0; i < 5; ++i)
        queue.submit(OutgoingCommand::line(QStringLiteral("127.0.0.26"), PupilPort, "MESSAGE," + std::to_string(i)),
            [&completed, i](const CommandOutcome& o) { completed.append(QString::number(i) + (o.ok() ? "" : "!")); });
    QTRY_COMPARE(completed.size(), 5);
    QCOMPARE(completed, (QStringList{"0", "1", "2", "3", "4"}));
    QTRY_COMPARE(pupil.connections().size(), std::size_t(5));
    for (int i = 0; i < 5; ++i)
        QTRY_COMPARE(pupil.connections()[i]->received, QByteArray("MESSAGE,") + QByteArray::number(i) + "\r\n");
}

void CommandQueueTest::completionsComeFromTheEventLoop()
{
    CommandQueue queue;
    bool called = false;
    queue.submit(OutgoingCommand::line(QString(), PupilPort, "PING"), [&](const CommandOutcome&) { called = true; });
    QVERIFY(!called);
    QCOMPARE(queue.pending(), 1);
    QTRY_VERIFY(called);
    QCOMPARE(queue.pending(), 0);
}

QTEST_GUILESS_MAIN(CommandQueueTest)
#include "CommandQueueTest.moc"
