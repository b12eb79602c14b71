#include "master/core/server/MasterCommandServer.h"

#include "master/core/Logging.h"
#include "master/core/TMainObject.h"

#include "common/TreeListStream.h"

#include <stdexcept>

namespace varnel::master {

MasterCommandServer::MasterCommandServer(TMainObject& mainObject, QObject* parent)
    : QObject(parent), bodies(mainObject), server(dispatcher)
{
    buildKeywordTable();
    server.setDropHandler([this](net::CommandConnection& dropped) {
        finishBatch(); // its sign-out is written after the sign-ins before it
        bodies.ConnectionDropped(dropped, server.connectionsFrom(dropped.peerAddress()));
    });
    connect(&server, &net::IPServer::connectionCountChanged, this, &MasterCommandServer::connectionCountChanged);
    connect(&server, &net::IPServer::turnFinished, this, &MasterCommandServer::finishBatch);
}

MasterCommandServer::~MasterCommandServer()
{
    finishBatch();
}

void MasterCommandServer::deactivate()
{
    finishBatch();
    server.close();
}

void MasterCommandServer::activate(const MasterPorts& ports)
{
    listen(static_cast<quint16>(ports.IPServer));
}

void MasterCommandServer::listen(quint16 port, const QHostAddress& address)
{
    bodies.ClearSignIns();
    if (!server.listen(address, port))
        throw std::runtime_error(
            QStringLiteral("Port %1 kann nicht geöffnet werden: %2").arg(port).arg(server.errorString()).toStdString());
}

void MasterCommandServer::buildKeywordTable()
{
    using net::CommandRequest;
    // Every other line first finishes the sign-ins before it, so its own writes and reply follow them.
    const auto afterSignIns = [this](const char* keyword, net::CommandDispatcher::Handler handler) {
        dispatcher.add(keyword, [this, handler = std::move(handler)](const CommandRequest& r) {
            finishBatch();
            handler(r);
        });
    };
    afterSignIns("GetGroups", [this](const CommandRequest& r) { answer(r, bodies.SendGroups()); });
    afterSignIns("Register", [this](const CommandRequest& r) { answer(r, bodies.Registerclient(r)); });
    dispatcher.add("LOGIN", [this](const CommandRequest& r) { signIn(r); });
    afterSignIns("SECURE", [this](const CommandRequest& r) {
        answerLater(r, [&](auto send) { bodies.GetLogin(r, std::move(send)); });
    });
    afterSignIns("LOGOUT", [this](const CommandRequest& r) {
        if (r.connection)
            r.connection->forgetSignIns();
        bodies.Logout(r.peerAddress);
    });
    afterSignIns("WorkRegApp", [this](const CommandRequest&) { bodies.WorkRegApp(); });
    afterSignIns("ReadyRegApp", [this](const CommandRequest&) { bodies.ShowReady(); });
    afterSignIns("LESSON", [this](const CommandRequest& r) { bodies.SetLessonStatus(r); });
    afterSignIns("WORKRESULT", [this](const CommandRequest& r) { bodies.SetLessonClose(r); });
}

void MasterCommandServer::signIn(const net::CommandRequest& request)
{
    batchPlaces.push_back(request.connection ? request.connection->reserveReply() : 0);
    batch.push_back(request);
}

void MasterCommandServer::finishBatch()
{
    if (batch.empty())
        return;
    // Taken first: a window told of a sign-in may end a connection, whose drop finishes the batch.
    const std::vector<net::CommandRequest> requests = std::exchange(batch, {});
    const std::vector<net::CommandConnection::ReplyPlace> places = std::exchange(batchPlaces, {});
    const std::vector<TreeList> replies = bodies.ClientLogins(requests);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const net::CommandRequest& request = requests[i];
        if (!request.connection || !request.connection->sendReply(places[i], TreeListStream::write(replies[i])))
            qCDebug(masterLog) << "reply to" << request.peerAddress << "dropped: the connection has closed";
    }
}

void MasterCommandServer::answer(const net::CommandRequest& request, const TreeList& reply)
{
    // A connection that has closed meanwhile has had its sign-out already; the reply is dropped.
    if (!request.sendReply(reply))
        qCDebug(masterLog) << "reply to" << request.peerAddress << "dropped: the connection has closed";
}

void MasterCommandServer::answerLater(const net::CommandRequest& request,
    const std::function<void(std::function<void(const TreeList&)> send)>& start)
{
    if (!request.connection)
        return;
    const net::CommandConnection::ReplyPlace place = request.connection->reserveReply();
    start([connection = request.connection, place, peer = request.peerAddress](const TreeList& reply) {
        if (!connection || !connection->sendReply(place, TreeListStream::write(reply)))
            qCDebug(masterLog) << "reply to" << peer << "dropped: the connection has closed";
    });
}

} // namespace varnel::master
