#include "client/core/BlockServer.h"

#include "common/BlockParser.h"
#include "common/FormatError.h"

#include <QTcpSocket>

#include <memory>

namespace varnel {

BlockServer::BlockServer(QString name, std::size_t cap, BlockHandler handler, const MasterAddressFilter& filter,
                         std::function<void(const QString&)> log, QObject* parent)
    : GuardedServer(std::move(name), filter, log, parent)
    , cap_(cap)
    , handler_(std::move(handler))
    , log_(std::move(log))
{
    connect(this, &GuardedServer::accepted, this, &BlockServer::serve);
}

void BlockServer::serve(QTcpSocket* socket)
{
    auto parser = std::make_shared<BlockParser>(cap_);
    const auto readBlocks = [this, socket, parser] {
        const QByteArray bytes = socket->readAll();
        parser->feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        try {
            while (std::optional<std::string> block = parser->takeBlock())
                handler_(std::move(*block));
        } catch (const FormatError& error) {
            if (log_)
                log_(name() + " - " + QString::fromStdString(error.what()));
            socket->abort();
        }
    };
    connect(socket, &QTcpSocket::readyRead, this, readBlocks);
    if (socket->bytesAvailable() > 0)
        readBlocks();
}

} // namespace varnel
