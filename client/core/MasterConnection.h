#pragma once
// `IPClient`: the agent's one connection to the master's `MasterCommandPort`. It carries the
// sign-in (`LOGIN`, `PING`, `LOGOUT`) and the dialogs' requests (`SECURE`, `GetGroups`,
// `Register`), each answered by one length-prefixed block. Everything is event-driven: a connect
// and a request report through a callback, each with its own time-out.
#include "common/BlockParser.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

namespace varnel::client {

class MasterConnection : public QObject {
    Q_OBJECT
public:
    using ConnectDone = std::function<void(bool connected, const QString& error)>;
    using ReplyDone = std::function<void(std::optional<std::string> reply, const QString& error)>;

    explicit MasterConnection(std::size_t replyCap = DefaultBlockCap, QObject* parent = nullptr);
    ~MasterConnection() override;

    // Connects to `host`:`port`; `done` reports the outcome, at the latest after `timeoutMs`.
    // A connection that is open or being opened is closed first.
    void connectToMaster(const QString& host, quint16 port, int timeoutMs, ConnectDone done);
    bool isConnected() const { return established_; }
    bool isBusy() const { return static_cast<bool>(pendingReply_) || static_cast<bool>(pendingConnect_); }

    // Writes one line (the bytes as given, CR LF included). False, with the reason in `error`,
    // when there is no connection or the write fails.
    bool sendLine(const std::string& wireLine, QString* error = nullptr);

    // Writes `wireLine` and waits for one reply block. A time-out or a dropped connection fails
    // the request; after a time-out the connection is closed, so a late reply can never be taken
    // for the answer to a later request. Only one request may wait at a time.
    void request(const std::string& wireLine, int timeoutMs, ReplyDone done);

    // Closes the connection (errors ignored); `dropped` follows when it was open.
    void disconnectFromMaster();

    QHostAddress peerAddress() const { return socket_.peerAddress(); }

signals:
    // The open connection has ended: the master closed it, the network failed, or this side
    // closed it.
    void dropped();

private:
    void onConnected();
    void onError();
    void onDisconnected();
    void onReadyRead();
    void onConnectTimeout();
    void onReplyTimeout();
    void failReply(const QString& error);

    std::size_t replyCap_;
    QTcpSocket socket_;
    QTimer connectTimer_;
    QTimer replyTimer_;
    BlockParser parser_;
    ConnectDone pendingConnect_;
    ReplyDone pendingReply_;
    bool established_ = false;
};

} // namespace varnel::client
