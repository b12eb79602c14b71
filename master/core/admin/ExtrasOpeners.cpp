#include "master/core/admin/ExtrasOpeners.h"

#include <QPointer>

namespace varnel::master::admin {

void ExtrasOpeners::registerOpener(Extra which, Opener opener)
{
    openers[std::size_t(which)] = std::move(opener);
    emit openersChanged();
}

bool ExtrasOpeners::open(Extra which)
{
    if (waiting || !has(which))
        return false;
    waiting = true;
    emit waitingChanged(true);
    QPointer<ExtrasOpeners> self(this);
    auto closed = [self] {
        if (!self || !self->waiting)
            return;
        self->waiting = false;
        emit self->waitingChanged(false);
    };
    openers[std::size_t(which)](closed);
    return true;
}

} // namespace varnel::master::admin
