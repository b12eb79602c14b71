#include "driver/host/ControlServer.h"

#include "common/PktWardenControl.h"
#include "driver/core/PktWardenDriver.h"
#include "driver/host/RootSocket.h"

#include <QLocalSocket>

#include <vector>

namespace varnel::pktwarden {

ControlServer::ControlServer(PktWardenDriver& driver, QObject* parent) : QObject(parent), driver_(driver)
{
    connect(&server_, &QLocalServer::newConnection, this, &ControlServer::acceptClients);
}

bool ControlServer::listen(const std::string& path, std::string& error)
{
    const int fd = RootSocket::listenAt(path, error);
    return fd >= 0 && server_.listen(fd);
}

void ControlServer::acceptClients()
{
    while (QLocalSocket* client = server_.nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, this, [this, client] {
            readers_.erase(client);
            client->deleteLater();
        });
        if (!RootSocket::peerMayControl(static_cast<int>(client->socketDescriptor()))) {
            client->abort();
            continue;
        }
        connect(client, &QLocalSocket::readyRead, this, [this, client] { serve(client); });
    }
}

void ControlServer::serve(QLocalSocket* client)
{
    const QByteArray bytes = client->readAll();
    ControlRequestReader& reader = readers_[client];
    reader.append(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    while (auto request = reader.next()) {
        ControlReply reply;
        if (request->oversized) {
            reply.status = STATUS_INVALID_PARAMETER;
        } else {
            std::vector<std::uint8_t> output(request->outputLength);
            std::size_t returned = 0;
            reply.status = driver_.ioControl(request->code, request->input.data(), request->input.size(),
                                             output.data(), output.size(), &returned);
            output.resize(returned);
            reply.output = std::move(output);
            if (served_)
                served_();
        }
        const auto frame = encodeReply(reply);
        client->write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
    }
}

} // namespace varnel::pktwarden
