#pragma once
// `SendFirewallCommand`: hands a `FirewallCommand` (1 blocks the Internet, 0 frees it) to the
// firewall service on 127.0.0.1, port `SrvPort` + 10, one connection per command, connect time-out
// 500 ms, no reply read. Commands go out in the order they were given: the next connection opens
// only after the previous one has been closed. A command goes only to root's firewall service (or
// to a service of the agent's own user, when the agent does not run as root): a program of
// anyone else that holds the port first hears nothing, and the command counts as not delivered.
// A command that cannot be delivered leaves
// "ON COMMAND ERROR: <error>" under FIREWALL `SEND` in "VarnelClient.ini"; there is no retry.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <deque>


namespace varnel::client {

class PcWarningsReporter;
class TMainObject;

class FirewallCommandSender : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultConnectTimeoutMs = 500;
    // How soon the peer's owner is asked again when its end is not set up yet.
    static constexpr int PeerRetryMs = 5;

    explicit FirewallCommandSender(TMainObject& settings, int connectTimeoutMs = DefaultConnectTimeoutMs,
                                   QObject* parent = nullptr);
    ~FirewallCommandSender() override;

    void SendFirewallCommand(qint32 value);
    // From now on `warnings` holds FirewallUnreachable from a command that could not be handed
    // over until one is, so the console never shows the Internet locked on a PC whose firewall
    // service did not hear of it.
    void reportTo(PcWarningsReporter& warnings);
    bool isIdle() const { return !socket_ && queue_.empty(); }

signals:
    // A command was handed to the firewall service (`delivered`), or could not be.
    void commandFinished(bool delivered);
    // Every command given so far has been delivered or has failed.
    void idle();

private:
    void startNext();
    void connected();
    void finish(const QString& error);

    TMainObject& settings_;
    int connectTimeoutMs_;
    std::deque<qint32> queue_;
    QPointer<QTcpSocket> socket_;
    qint32 current_ = 0;
    bool written_ = false;
    QTimer connectTimeout_;
};

} // namespace varnel::client
