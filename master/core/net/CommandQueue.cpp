#include "master/core/net/CommandQueue.h"

#include "master/core/net/NetLogging.h"
#include "master/core/net/OutgoingTransfer.h"

#include <exception>

namespace varnel::master::net {

CommandQueue::CommandQueue(QObject* parent, int maxRunningRequests)
    : QObject(parent), maxRunning(std::max(maxRunningRequests, 1))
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
        ready.push_back(host);
    schedulePump();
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
    while (runningCount < maxRunning && !ready.empty()) {
        const QString host = ready.front();
        ready.pop_front();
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
    ++runningCount;
    busy[host] = true;
    auto* transfer = new OutgoingTransfer(std::move(request.command),
        [this, host, done = std::move(request.done)](const CommandOutcome& outcome) { completed(host, done, outcome); },
        this);
    transfer->start();
}

void CommandQueue::completed(const QString& host, const Completion& done, const CommandOutcome& outcome)
{
    --runningCount;
    busy.remove(host);
    auto found = waiting.find(host);
    if (found != waiting.end()) {
        if (found->empty())
            waiting.erase(found);
        else
            ready.push_back(host);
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
