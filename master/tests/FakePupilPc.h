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

    std::vector<std::string> lines;

private:
    QTcpServer server;
};

} // namespace varnel::master::test
