#include "client/core/WorkQueue.h"

#include <QMetaObject>

namespace varnel::client {

WorkQueue::WorkQueue(QObject* parent)
    : QObject(parent)
{
}

void WorkQueue::post(Body body)
{
    bodies_.push_back(std::move(body));
    scheduleNext();
}

void WorkQueue::scheduleNext()
{
    if (scheduled_ || running_ || bodies_.empty())
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(this, &WorkQueue::runNext, Qt::QueuedConnection);
}

void WorkQueue::runNext()
{
    scheduled_ = false;
    if (bodies_.empty())
        return;
    Body body = std::move(bodies_.front());
    bodies_.pop_front();
    running_ = true;
    try {
        body();
    } catch (const std::exception& error) {
        if (errorSink_)
            errorSink_(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        if (errorSink_)
            errorSink_(QStringLiteral("unknown error"));
    }
    running_ = false;
    scheduleNext();
}

} // namespace varnel::client
