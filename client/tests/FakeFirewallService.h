#pragma once
// The firewall service's side of `FirewallPort` for the agent's tests: listens on 127.0.0.1 at
// base port + 10 and keeps the bytes of every connection, read as `FirewallCommand`s.
#include <QObject>
#include <QTcpServer>

#include <string>
#include <vector>

namespace varnel::client::test {

class FakeFirewallService : public QObject {
    Q_OBJECT
public:
    explicit FakeFirewallService(int basePort);

    // The commands of each connection, in the order the connections came.
    std::vector<std::vector<qint32>> commands() const;
    void clear() { connections_.clear(); }
    bool idle() const { return connections_.empty(); }

private:
    QTcpServer server_;
    std::vector<std::string> connections_;
};

} // namespace varnel::client::test
