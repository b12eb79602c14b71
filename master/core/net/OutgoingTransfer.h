#pragma once
// One OutgoingCommand on its own socket: connect within the time-out, write, optionally read one
// reply block, close. Reports exactly once through its completion and then deletes itself.
// Event-driven: nothing here waits. A large request is handed to the socket a slice at a time as
// the peer takes it, so one turn of the event loop never copies a whole package to the kernel for
// each of many PCs, and every slice is read from the one buffer the command shares. A reply meant
// for a file is written there as it arrives, with little of it held at any time, and must keep to
// its minimum rate.
#include "master/core/net/OutgoingCommand.h"

#include <QObject>

#include <functional>

class QTcpSocket;
class QTimer;

namespace varnel::master::net {

class OutgoingTransfer : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const CommandOutcome&)>;

    OutgoingTransfer(OutgoingCommand command, Completion completion, QObject* parent = nullptr);
    void start();

private:
    enum class Phase { Connecting, Writing, AwaitingReply, Done };

    void connected();
    // Hands the socket the next slices while it holds less than one.
    void writeMore();
    void written();
    void readReply();
    // The reply bytes that have arrived, on their way to the command's reply file.
    void streamReply();
    void replyArrived();
    void failed();
    void timedOut();
    void startTimer(int milliseconds);
    void finish(CommandOutcome::Status status, const QString& error, QByteArray reply = {});

    OutgoingCommand command;
    Completion completion;
    QTcpSocket* socket;
    QTimer* timer;
    BlockParser reply;
    MinimumRateClock replyClock;  // a reply meant for a file: how long it may still take
    QByteArray replyCount;        // its count, while the four bytes are arriving
    qint64 replyLeft = -1;        // bytes of it still to come once the count is read
    Phase phase = Phase::Connecting;
    qsizetype handedOver = 0; // bytes of the request given to the socket so far
};

} // namespace varnel::master::net
