#include "master/core/server/MasterCommandServer.h"

#include "master/core/Logging.h"
#include "master/core/TMainObject.h"

#include "common/TreeListStream.h"

#include <stdexcept>

namespace varnel::master {

namespace {

// Sign-ins that go to the sign-in thread even while it still works on earlier ones: the replies of
// a large burst leave in steps of this size instead of all at the end.
constexpr std::size_t FullBatch = 128;

} // namespace

MasterCommandServer::MasterCommandServer(TMainObject& mainObject, QObject* parent)
    : QObject(parent), main(mainObject), bodies(mainObject), server(dispatcher)
{
    buildKeywordTable();
    server.setDropHandler([this](net::CommandConnection& dropped) {
        finishBatch(); // its sign-out is written after the sign-ins before it
        bodies.ConnectionDropped(dropped, server.connectionsFrom(dropped.peerAddress()));
    });
    connect(&server, &net::IPServer::connectionCountChanged, this, &MasterCommandServer::connectionCountChanged);
    connect(&server, &net::IPServer::turnFinished, this, [this] {
        if (signInThread)
            signInThread->deliver(); // the replies of the batches done meanwhile leave first
        startBatch();
    });
}

MasterCommandServer::~MasterCommandServer()
{
    finishBatch();
    signInThread.reset();
}

void MasterCommandServer::deactivate()
{
    finishBatch();
    signInThread.reset();
    server.close();
}

void MasterCommandServer::activate(const MasterPorts& ports)
{
    listen(static_cast<quint16>(ports.IPServer));
}

void MasterCommandServer::listen(quint16 port, const QHostAddress& address)
{
    bodies.ClearSignIns();
    if (!signInThread) {
        try {
            if (const db::DatabaseThread::Open open = main.Connection().anotherConnection())
                signInThread = std::make_unique<db::DatabaseThread>(open);
        } catch (const std::exception& error) {
            qCWarning(masterLog) << "sign-ins share the main connection:" << error.what();
        }
    }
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
    afterSignIns("LOGOUT", [this](const CommandRequest& r) { bodies.Logout(r.peerAddress, r.connection); });
    afterSignIns("WorkRegApp", [this](const CommandRequest&) { bodies.WorkRegApp(); });
    afterSignIns("ReadyRegApp", [this](const CommandRequest&) { bodies.ShowReady(); });
    afterSignIns("LESSON", [this](const CommandRequest& r) { bodies.SetLessonStatus(r); });
    afterSignIns("WORKRESULT", [this](const CommandRequest& r) { bodies.SetLessonClose(r); });
    afterSignIns("MissingApps", [this](const CommandRequest& r) { bodies.MissingApps(r); });
    afterSignIns("PcWarnings", [this](const CommandRequest& r) { bodies.PcWarnings(r); });
}

void MasterCommandServer::signIn(const net::CommandRequest& request)
{
    batchPlaces.push_back(request.connection ? request.connection->reserveReply() : 0);
    batch.push_back(request);
}

void MasterCommandServer::startBatch()
{
    if (batch.empty() || (batchesRunning > 0 && batch.size() < FullBatch))
        return;
    // Taken first: a window told of a sign-in may end a connection, whose drop finishes the batch.
    std::vector<net::CommandRequest> requests = std::exchange(batch, {});
    std::vector<net::CommandConnection::ReplyPlace> places = std::exchange(batchPlaces, {});
    if (!signInThread) {
        sendSignInReplies(requests, places, bodies.ClientLogins(requests));
        return;
    }
    auto signIns = std::make_shared<RequestWorkers::SignInBatch>(bodies.signInBatch(requests));
    ++batchesRunning;
    signInThread->run([signIns](db::Database& db) { RequestWorkers::storeSignIns(db, *signIns); },
        [this, signIns, requests = std::move(requests), places = std::move(places)] {
            --batchesRunning;
            sendSignInReplies(requests, places, bodies.answerSignIns(requests, *signIns));
            startBatch(); // the sign-ins that came meanwhile
        });
}

void MasterCommandServer::finishBatch()
{
    startBatch();
    while (batchesRunning > 0) {
        signInThread->finishAll(); // the end of the last one starts the next batch, if any
        startBatch();
    }
}

void MasterCommandServer::sendSignInReplies(const std::vector<net::CommandRequest>& requests,
    const std::vector<net::CommandConnection::ReplyPlace>& places, const std::vector<TreeList>& replies)
{
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const net::CommandRequest& request = requests[i];
        if (!request.connection || !request.connection->sendReply(places[i], TreeListStream::write(replies[i])))
            noteReplyDropped(request.peerAddress);
    }
}

void MasterCommandServer::answer(const net::CommandRequest& request, const TreeList& reply)
{
    if (!request.sendReply(reply))
        noteReplyDropped(request.peerAddress);
}

void MasterCommandServer::answerLater(const net::CommandRequest& request,
    const std::function<void(std::function<void(const TreeList&)> send)>& start)
{
    if (!request.connection)
        return;
    const net::CommandConnection::ReplyPlace place = request.connection->reserveReply();
    start([this, connection = request.connection, place, peer = request.peerAddress](const TreeList& reply) {
        if (!connection || !connection->sendReply(place, TreeListStream::write(reply)))
            noteReplyDropped(peer);
    });
}

void MasterCommandServer::noteReplyDropped(const QString& peer)
{
    // A connection that has closed meanwhile has had its sign-out already; the reply is dropped.
    if (droppedReplyLines.first(peer))
        qCDebug(masterLog) << "reply to" << peer << "dropped: the connection has closed";
}

} // namespace varnel::master
