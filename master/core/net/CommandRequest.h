#pragma once
// One command line received on the master's command port, with what its handler needs to
// answer: the fields read by the comma-text rules, the sender's address and its connection.
#include "master/core/net/CommandConnection.h"

#include "common/TreeList.h"

#include <QPointer>

#include <string>
#include <vector>

namespace varnel::master::net {

struct CommandRequest {
    // Null once the connection has been freed; a closed connection drops every reply.
    QPointer<CommandConnection> connection;
    QString peerAddress;
    std::string line;                // as sent, cp1252, without CR LF
    std::vector<std::string> fields; // field 0 is the keyword

    // Builds a request from a line by the comma-text reading rules.
    static CommandRequest fromLine(CommandConnection* connection, const QString& peerAddress, std::string line);

    bool hasField(std::size_t index) const { return index < fields.size(); }
    // Field `index` as sent, or an empty text when the line has no such field.
    const std::string& field(std::size_t index) const;

    // Sends `reply` as a ReplyTree block on the request's connection; false when it has closed.
    bool sendReply(const TreeList& reply) const;
};

} // namespace varnel::master::net
