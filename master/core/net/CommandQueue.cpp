#include "master/core/net/CommandQueue.h"

#include "master/core/net/NetLogging.h"
#include "master/core/net/OutgoingTransfer.h"

#include <exception>

namespace varnel::master::net {

CommandQueue::CommandQueue(QObject* parent, int maxRunning, int maxTransfers)
    : QObject(parent), commands{std::max(maxRunning, 1)}, transfers{std::max(maxTransfers, 1)}
{
}

CommandQueue::~CommandQueue() = default;

void CommandQueue::submit(OutgoingCommand command, Completion done)
{
    const QString host = command.host;
    std::deque<Request>& queue = waiting[host];
    queue.push_back({std::move(command), std::move(done)});
    ++waitingCount;
    if (queue.size() == 1 && !busy.value(host))
        markReady(host);
    schedulePump();
}

void CommandQueue::markReady(const QString& host)
{
    laneOf(waiting.find(host)->front().command.lane).ready.push_back(host);
}

void CommandQueue::schedulePump()
{
    if (pumpScheduled)
        return;
    pumpScheduled = true;
    QMetaObject::invokeMethod(this, &CommandQueue::pump, Qt::QueuedConnection);
}

void CommandQueue::pump()
{
    pumpScheduled = false;
    pumpLane(commands);
    pumpLane(transfers);
}

void CommandQueue::pumpLane(LaneState& lane)
{
    while (lane.running < lane.maxRunning && !lane.ready.empty()) {
        const QString host = lane.ready.front();
        lane.ready.pop_front();
        startNext(host);
    }
}

void CommandQueue::startNext(const QString& host)
{
    auto found = waiting.find(host);
    if (found == waiting.end() || found->empty())
        return;
    Request request = std::move(found->front());
    found->pop_front();
    --waitingCount;
    const Lane lane = request.command.lane;
    ++laneOf(lane).running;
    busy[host] = true;
    auto* transfer = new OutgoingTransfer(std::move(request.command),
        [this, host, lane, done = std::move(request.done)](
            const CommandOutcome& outcome) { completed(host, lane, done, outcome); },
        this);
    transfer->start();
}

void CommandQueue::completed(const QString& host, Lane lane, const Completion& done, const CommandOutcome& outcome)
{
    --laneOf(lane).running;
    busy.remove(host);
    auto found = waiting.find(host);
    if (found != waiting.end()) {
        if (found->empty())
            waiting.erase(found);
        else
            markReady(host);
    }
    if (!outcome.ok())
        qCDebug(netLog) << "request to" << host << "failed:" << outcome.error;
    if (done) {
        try {
            done(outcome);
        } catch (const std::exception& error) {
            qCWarning(netLog) << "completion of a request to" << host << "failed:" << error.what();
        }
    }
    schedulePump();
    if (pending() == 0)
        emit drained();
}

} // namespace varnel::master::net
