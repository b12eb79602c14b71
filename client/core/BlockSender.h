#pragma once
// Sends one length-prefixed block on a fresh connection to the master (its `ImagePort`): connect
// with a time-out, write, close once everything is written. Event-driven on the main thread; the
// connection belongs to `owner` and goes with it.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

namespace varnel::client {

// `done` gets an empty text once the block is handed to the connection, else why it was not.
using BlockSent = std::function<void(const QString& error)>;

void sendBlockTo(QObject* owner, const QString& host, quint16 port, int connectTimeoutMs, const QByteArray& payload,
                 BlockSent done);

} // namespace varnel::client
