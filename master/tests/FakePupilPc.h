#pragma once
// Tests only: a pupil PC's `ClientCommandPort` on a loopback address; it records every command
// line the master sends it.
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <string>
#include <vector>

namespace varnel::master::test {

class FakePupilPc : public QObject {
public:
    // Listens on `address`:`port`; `listening()` tells whether that worked.
    FakePupilPc(const QString& address, quint16 port);
    bool listening() const { return server.isListening(); }
    // Every connection made to it has been read to its end: none waits to be accepted (in the
    // kernel either) and none is open. Once the master has finished its requests, `lines` is
    // then complete.
    bool allRead() const;

    std::vector<std::string> lines;

private:
    QTcpServer server;
    int open = 0;
};

} // namespace varnel::master::test
