#pragma once
// The master's outgoing commands to the pupil PCs (the shared command client `IPClient`): every
// request gets its own socket, its own connect time-out and a completion callback. Requests to
// one PC run one after another in the order they were submitted, so a PC gets its commands in
// order as before; requests to different PCs run side by side, so an unreachable PC never holds
// up the others. Nothing waits: completions arrive later from the event loop, never inside
// submit(), and never in the middle of another handler.
#include "master/core/net/OutgoingCommand.h"

#include <QHash>
#include <QObject>

#include <deque>
#include <functional>

namespace varnel::master::net {

class CommandQueue : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const CommandOutcome&)>;

    static constexpr int DefaultMaxRunning = 64;

    explicit CommandQueue(QObject* parent = nullptr, int maxRunning = DefaultMaxRunning);
    ~CommandQueue() override;

    // Queues a request; `done` (optional) is called once with its outcome.
    void submit(OutgoingCommand command, Completion done = {});

    // Requests submitted and not yet completed.
    int pending() const { return waitingCount + runningCount; }

signals:
    // All submitted requests have completed.
    void drained();

private:
    struct Request {
        OutgoingCommand command;
        Completion done;
    };

    void schedulePump();
    void pump();
    void startNext(const QString& host);
    void completed(const QString& host, const Completion& done, const CommandOutcome& outcome);

    int maxRunning;
    int runningCount = 0;
    int waitingCount = 0;
    bool pumpScheduled = false;
    QHash<QString, std::deque<Request>> waiting; // per host, in submission order
    QHash<QString, bool> busy;                   // hosts with a request on the wire
    std::deque<QString> ready;                   // hosts with waiting requests and none on the wire
};

} // namespace varnel::master::net
