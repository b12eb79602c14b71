#pragma once
// `RestrictServer` and `LessonServer`: each connection of the master carries length-prefixed
// blocks; every complete block is handed on. A block above the cap (or with a negative count)
// ends its connection before any of it is kept.
#include "client/core/GuardedServer.h"

#include <string>

namespace varnel::client {

class BlockServer : public GuardedServer {
    Q_OBJECT
public:
    using BlockHandler = std::function<void(std::string block)>;

    BlockServer(QString name, std::size_t cap, BlockHandler handler, const MasterAddressFilter& filter,
                std::function<void(const QString&)> log, QObject* parent = nullptr);

private:
    void serve(QTcpSocket* socket);

    std::size_t cap_;
    BlockHandler handler_;
};

} // namespace varnel::client
