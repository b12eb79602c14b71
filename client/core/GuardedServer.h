#pragma once
// A TCP listener that hands on only connections from the master; every other connection is closed
// at once and, in debug mode, logged. The base of the agent's three servers.
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

namespace varnel {

class MasterAddressFilter;

class GuardedServer : public QObject {
    Q_OBJECT
public:
    // `refused` is told about each refused peer (the debug log).
    GuardedServer(QString name, const MasterAddressFilter& filter, std::function<void(const QString&)> refused,
                  QObject* parent = nullptr);

    bool listen(const QHostAddress& address, quint16 port);
    void close() { server_.close(); }
    bool isListening() const { return server_.isListening(); }
    QString errorString() const { return server_.errorString(); }
    const QString& name() const { return name_; }

signals:
    // A connection of the master; the socket is a child of this server and deletes itself when
    // it disconnects.
    void accepted(QTcpSocket* socket);

private:
    void acceptPending();

    QString name_;
    const MasterAddressFilter& filter_;
    std::function<void(const QString&)> refused_;
    QTcpServer server_;
};

} // namespace varnel
