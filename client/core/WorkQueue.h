#pragma once
// The serial queue of command bodies on the main thread: every command, profile and lesson that
// arrives is handed over here and runs later, one at a time, in the order of hand-over, never in
// the middle of the network code that received it.
#include <QObject>

#include <deque>
#include <functional>

namespace varnel::client {

class WorkQueue : public QObject {
    Q_OBJECT
public:
    using Body = std::function<void()>;
    // Called with the text of an exception that escaped a body; the queue goes on with the next.
    using ErrorSink = std::function<void(const QString&)>;

    explicit WorkQueue(QObject* parent = nullptr);

    void post(Body body);
    void setErrorSink(ErrorSink sink) { errorSink_ = std::move(sink); }
    std::size_t pending() const { return bodies_.size(); }

private:
    void scheduleNext();
    void runNext();

    std::deque<Body> bodies_;
    bool scheduled_ = false;
    bool running_ = false;
    ErrorSink errorSink_;
};

} // namespace varnel::client
