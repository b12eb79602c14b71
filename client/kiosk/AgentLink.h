#pragma once
// The kiosk browser's line to the agent that started it: a local socket the agent listens on.
// The kiosk obeys only a listener of root or of its own user, reads the agent's commands line by
// line and ends with the agent's connection, so no kiosk outlives the agent that commands it.
#include "client/core/KioskCommand.h"

#include <QLocalSocket>
#include <QObject>

namespace varnel::client {

class AgentLink : public QObject {
    Q_OBJECT
public:
    explicit AgentLink(QObject* parent = nullptr);

    // Connects to the agent's socket; false with `error` set when it cannot or the listener is
    // not the agent's.
    bool connectTo(const QString& socketPath, QString& error);

signals:
    void commandReceived(const varnel::client::KioskCommand& command);
    // The agent ended the connection, or broke the protocol.
    void agentGone();

private:
    void readCommands();

    QLocalSocket socket_;
};

} // namespace varnel::client
