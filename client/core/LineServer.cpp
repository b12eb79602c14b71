#include "client/core/LineServer.h"

#include "client/core/CommandDispatcher.h"
#include "common/FormatError.h"
#include "common/LineParser.h"

#include <QTcpSocket>

#include <memory>

namespace varnel {

LineServer::LineServer(const CommandDispatcher& dispatcher, const MasterAddressFilter& filter,
                       std::function<void(const QString&)> log, QObject* parent)
    : GuardedServer("IPServer", filter, log, parent)
    , dispatcher_(dispatcher)
    , log_(std::move(log))
{
    connect(this, &GuardedServer::accepted, this, &LineServer::serve);
}

void LineServer::serve(QTcpSocket* socket)
{
    auto parser = std::make_shared<LineParser>();
    const auto readLines = [this, socket, parser] {
        const QByteArray bytes = socket->readAll();
        parser->feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        try {
            while (std::optional<std::string> line = parser->takeLine())
                dispatcher_.dispatch(*line, CommandConnection(socket));
        } catch (const FormatError& error) {
            if (log_)
                log_(name() + " - " + QString::fromStdString(error.what()));
            socket->abort();
        }
    };
    connect(socket, &QTcpSocket::readyRead, this, readLines);
    // Bytes may have arrived before the connection was handed on.
    if (socket->bytesAvailable() > 0)
        readLines();
}

} // namespace varnel
