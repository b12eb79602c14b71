#pragma once
// At most one agent per program folder. The first start holds a lock file and listens on a local
// socket; a second start finds the lock, hands its command line to the first and ends, and the
// first is told so it can come to the front.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <memory>

namespace varnel::client {

class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    explicit SingleInstanceGuard(const QString& programFolder, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // True when this start is the only one; it then holds the guard until release().
    bool claim();
    // Hands `arguments` to the running instance; `done` is called once that is over (or failed).
    void notifyRunningInstance(const QStringList& arguments, std::function<void()> done);
    void release();

signals:
    // Another start of the program handed over its command line.
    void secondStart(const QStringList& arguments);

private:
    void readHandOver();

    QString serverName_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace varnel::client
