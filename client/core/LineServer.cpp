#include "client/core/LineServer.h"

#include "client/core/CommandDispatcher.h"
#include "common/LineParser.h"

#include <memory>

namespace varnel::client {

LineServer::LineServer(const CommandDispatcher& dispatcher, const MasterAddressFilter& filter,
                       std::function<void(const QString&)> log, QObject* parent)
    : GuardedServer("IPServer", filter, std::move(log), parent)
    , dispatcher_(dispatcher)
{
    connect(this, &GuardedServer::accepted, this, &LineServer::serve);
}

void LineServer::serve(QTcpSocket* socket)
{
    auto parser = std::make_shared<LineParser>();
    readFramed(socket, [this, socket, parser](std::string_view bytes) {
        parser->feed(bytes);
        while (std::optional<std::string> line = parser->takeLine())
            dispatcher_.dispatch(*line, CommandConnection(socket));
    });
}

} // namespace varnel::client
