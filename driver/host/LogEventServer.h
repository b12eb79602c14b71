#pragma once
// The log event on Linux: readers connect to the socket "PktWardenLogger" and get one byte
// each time log lines have been posted; they then issue READ_LOG until the pool is empty.
#include <QLocalServer>
#include <QObject>

#include <atomic>
#include <string>
#include <vector>

class QLocalSocket;

namespace varnel::pktwarden {

class LogEventServer : public QObject {
    Q_OBJECT
public:
    explicit LogEventServer(QObject* parent = nullptr);

    bool listen(const std::string& path, std::string& error);

    // The event: wakes every connected reader once, however often it is set before that.
    // Safe from any thread.
    void signal();

private:
    void acceptReaders();
    void wakeReaders();

    QLocalServer server_;
    std::vector<QLocalSocket*> readers_;
    std::atomic<bool> wakePending_{false};
};

} // namespace varnel::pktwarden
