#pragma once
// The master's outgoing commands to the pupil PCs (the shared command client `IPClient`): every
// request gets its own socket, its own connect time-out and a completion callback. Requests to
// one PC run one after another in the order they were submitted, so a PC gets its commands in
// order as before; requests to different PCs run side by side, so an unreachable PC never holds
// up the others. Nothing waits: completions arrive later from the event loop, never inside
// submit(), and never in the middle of another handler.
//
// Each lane of requests (OutgoingCommand::Lane) has its own limit of requests on the wire: the
// transfers (results that may come slowly for a long time) fill only their own lane, so however
// many PCs hold it, the commands to the other PCs go out at once. A PC's own requests keep their
// order across the lanes.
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

    using Lane = OutgoingCommand::Lane;
    static constexpr int DefaultMaxRunning = 64;
    static constexpr int DefaultMaxTransfers = 32;

    explicit CommandQueue(
        QObject* parent = nullptr, int maxRunning = DefaultMaxRunning, int maxTransfers = DefaultMaxTransfers);
    ~CommandQueue() override;

    // Queues a request; `done` (optional) is called once with its outcome.
    void submit(OutgoingCommand command, Completion done = {});

    // Requests submitted and not yet completed.
    int pending() const { return waitingCount + runningCount(Lane::Command) + runningCount(Lane::Transfer); }
    // Requests of a lane on the wire now.
    int runningCount(Lane lane) const { return laneOf(lane).running; }

signals:
    // All submitted requests have completed.
    void drained();

private:
    struct Request {
        OutgoingCommand command;
        Completion done;
    };
    struct LaneState {
        int maxRunning;
        int running = 0;
        std::deque<QString> ready; // hosts whose next request is of this lane, with none on the wire
    };

    LaneState& laneOf(Lane lane) { return lane == Lane::Transfer ? transfers : commands; }
    const LaneState& laneOf(Lane lane) const { return lane == Lane::Transfer ? transfers : commands; }
    // The host's next request waits for a place in its lane.
    void markReady(const QString& host);
    void schedulePump();
    void pump();
    void pumpLane(LaneState& lane);
    void startNext(const QString& host);
    void completed(const QString& host, Lane lane, const Completion& done, const CommandOutcome& outcome);

    LaneState commands;
    LaneState transfers;
    int waitingCount = 0;
    bool pumpScheduled = false;
    QHash<QString, std::deque<Request>> waiting; // per host, in submission order
    QHash<QString, bool> busy;                   // hosts with a request on the wire
};

} // namespace varnel::master::net
