#pragma once
// Follows one command sent to several pupil PCs (a start profile, a message) and tells once which
// PCs it did not reach: PCs with no address to send to, and those whose request was not written
// (unreachable, or the connection broke). The tally is told when every request has its outcome
// and the sender has ended it, whichever comes last; at once when nothing was sent. Shared by the
// requests' completions, so it outlives the window that started it. Main thread only.
#include "master/core/net/CommandQueue.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace varnel::master::net {

class DeliveryTally : public std::enable_shared_from_this<DeliveryTally> {
public:
    using Done = std::function<void(QStringList notReached)>;
    // Follows what was done, when some PCs were not reached; "%1" their names.
    static inline const QString NotReachedText = QStringLiteral("\r\rNicht erreicht wurden:\r%1");
    // NotReachedText with the names in name order.
    static QString notReachedText(QStringList pcs);

    static std::shared_ptr<DeliveryTally> begin() { return std::shared_ptr<DeliveryTally>(new DeliveryTally); }

    // A PC the command could not be sent to at all.
    void notReached(const QString& pc) { missed << pc; }
    // The completion of the request to `pc`: counted until its outcome arrives.
    CommandQueue::Completion follow(const QString& pc);
    // Every request has been submitted: `done` is told once all have their outcome.
    void end(Done done);
    // The PCs whose request was written, so far.
    int reached() const { return delivered; }

private:
    DeliveryTally() = default;
    void settle();

    int pending = 0;
    int delivered = 0;
    bool ended = false;
    QStringList missed;
    Done tell;
};

} // namespace varnel::master::net
