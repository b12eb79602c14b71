#include "client/core/BlockServer.h"

#include "common/BlockParser.h"

#include <memory>

namespace varnel::client {

BlockServer::BlockServer(QString name, std::size_t cap, BlockHandler handler, const MasterAddressFilter& filter,
                         std::function<void(const QString&)> log, QObject* parent)
    : GuardedServer(std::move(name), filter, std::move(log), parent)
    , cap_(cap)
    , handler_(std::move(handler))
{
    connect(this, &GuardedServer::accepted, this, &BlockServer::serve);
}

void BlockServer::serve(QTcpSocket* socket)
{
    auto parser = std::make_shared<BlockParser>(cap_);
    readFramed(socket, [this, parser](std::string_view bytes) {
        parser->feed(bytes);
        while (std::optional<std::string> block = parser->takeBlock())
            handler_(std::move(*block));
    });
}

} // namespace varnel::client
