#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so a program asked to stop
// (by systemd, a logout or Ctrl+C) runs its normal closing steps instead of dying mid-write.
// One instance per process.
#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace varnel {

class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();
    std::unique_ptr<QSocketNotifier> notifier;
};

} // namespace varnel
