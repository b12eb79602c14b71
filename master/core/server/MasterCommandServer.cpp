#include "master/core/server/MasterCommandServer.h"

#include "common/TreeListStream.h"

#include <QLoggingCategory>

#include <stdexcept>

namespace varnel::master {

namespace {
Q_LOGGING_CATEGORY(commandLog, "varnel.master.server")
}

MasterCommandServer::MasterCommandServer(TMainObject& main, QObject* parent)
    : QObject(parent), bodies(main), server(dispatcher)
{
    buildKeywordTable();
    server.setDropHandler([this](net::CommandConnection& dropped) {
        bodies.ConnectionDropped(dropped, server.connectionsFrom(dropped.peerAddress()));
    });
    connect(&server, &net::IPServer::connectionCountChanged, this, &MasterCommandServer::connectionCountChanged);
}

void MasterCommandServer::activate(const MasterPorts& ports)
{
    listen(static_cast<quint16>(ports.IPServer));
}

void MasterCommandServer::listen(quint16 port, const QHostAddress& address)
{
    if (!server.listen(address, port))
        throw std::runtime_error(
            QStringLiteral("Port %1 kann nicht geöffnet werden: %2").arg(port).arg(server.errorString()).toStdString());
}

void MasterCommandServer::buildKeywordTable()
{
    using net::CommandRequest;
    dispatcher.add("GetGroups", [this](const CommandRequest& r) { answer(r, bodies.SendGroups()); });
    dispatcher.add("Register", [this](const CommandRequest& r) { answer(r, bodies.Registerclient(r)); });
    dispatcher.add("LOGIN", [this](const CommandRequest& r) { answer(r, bodies.ClientLogin(r)); });
    dispatcher.add("SECURE", [this](const CommandRequest& r) {
        answerLater(r, [&](auto send) { bodies.GetLogin(r, std::move(send)); });
    });
    dispatcher.add("LOGOUT", [this](const CommandRequest& r) {
        if (r.connection)
            r.connection->forgetSignIns();
        bodies.Logout(r.peerAddress);
    });
    dispatcher.add("WorkRegApp", [this](const CommandRequest&) { bodies.WorkRegApp(); });
    dispatcher.add("ReadyRegApp", [this](const CommandRequest&) { bodies.ShowReady(); });
    dispatcher.add("LESSON", [this](const CommandRequest& r) { bodies.SetLessonStatus(r); });
    dispatcher.add("WORKRESULT", [this](const CommandRequest& r) { bodies.SetLessonClose(r); });
}

void MasterCommandServer::answer(const net::CommandRequest& request, const TreeList& reply)
{
    // A connection that has closed meanwhile has had its sign-out already; the reply is dropped.
    if (!request.sendReply(reply))
        qCDebug(commandLog) << "reply to" << request.peerAddress << "dropped: the connection has closed";
}

void MasterCommandServer::answerLater(const net::CommandRequest& request,
    const std::function<void(std::function<void(const TreeList&)> send)>& start)
{
    if (!request.connection)
        return;
    const net::CommandConnection::ReplyPlace place = request.connection->reserveReply();
    start([connection = request.connection, place, peer = request.peerAddress](const TreeList& reply) {
        if (!connection || !connection->sendReply(place, TreeListStream::write(reply)))
            qCDebug(commandLog) << "reply to" << peer << "dropped: the connection has closed";
    });
}

} // namespace varnel::master
