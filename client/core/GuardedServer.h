#pragma once
// A TCP listener that hands on only connections from the master; every other connection is closed
// at once and, in debug mode, logged. The base of the agent's three servers.
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <string_view>


namespace varnel::client {

class MasterAddressFilter;

class GuardedServer : public QObject {
    Q_OBJECT
public:
    // `log` (the debug log) hears of refused peers and broken framing.
    GuardedServer(QString name, const MasterAddressFilter& filter, std::function<void(const QString&)> log,
                  QObject* parent = nullptr);

    bool listen(const QHostAddress& address, quint16 port);
    void close() { server_.close(); }
    bool isListening() const { return server_.isListening(); }
    QString errorString() const { return server_.errorString(); }
    const QString& name() const { return name_; }

protected:
    // Hands every arrival of `socket` to `consume`, which takes out what is complete; a
    // FormatError (a line or block too long, a negative count) is logged and ends the connection.
    void readFramed(QTcpSocket* socket, std::function<void(std::string_view bytes)> consume);

signals:
    // A connection of the master; the socket is a child of this server and deletes itself when
    // it disconnects.
    void accepted(QTcpSocket* socket);

private:
    void acceptPending();

    QString name_;
    const MasterAddressFilter& filter_;
    std::function<void(const QString&)> log_;
    QTcpServer server_;
};

} // namespace varnel::client
