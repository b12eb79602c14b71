#include "master/core/net/DeliveryTally.h"

#include <utility>

namespace varnel::master::net {

QString DeliveryTally::notReachedText(QStringList pcs)
{
    pcs.sort(Qt::CaseInsensitive);
    return NotReachedText.arg(pcs.join(QStringLiteral(", ")));
}

CommandQueue::Completion DeliveryTally::follow(const QString& pc)
{
    ++pending;
    return [self = shared_from_this(), pc](const CommandOutcome& outcome) {
        if (outcome.ok())
            ++self->delivered;
        else
            self->missed << pc;
        --self->pending;
        self->settle();
    };
}

void DeliveryTally::end(Done done)
{
    ended = true;
    tell = std::move(done);
    settle();
}

void DeliveryTally::settle()
{
    if (!ended || pending > 0 || !tell)
        return;
    const Done done = std::exchange(tell, nullptr);
    done(missed);
}

} // namespace varnel::master::net
