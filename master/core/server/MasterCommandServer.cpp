#include "master/core/server/MasterCommandServer.h"

#include "master/core/Logging.h"
#include "master/core/TMainObject.h"

#include "common/TreeListStream.h"

#include <stdexcept>

namespace varnel::master {

MasterCommandServer::MasterCommandServer(TMainObject& mainObject, QObject* parent)
    : QObject(parent), main(mainObject), bodies(mainObject), server(dispatcher)
{
    buildKeywordTable();
    bodies.setSignInWriter([this](const db::ConnectedRow& row) { return writeSignIn(row); });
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
    if (!batch) {
        try {
            batch = std::make_unique<db::Transaction>(main.Connection());
        } catch (const std::exception& error) {
            qCWarning(masterLog) << "sign-ins without a batch:" << error.what();
            answer(request, bodies.ClientLogin(request));
            return;
        }
    }
    const TreeList reply = bodies.ClientLogin(request);
    if (request.connection)
        batchReplies.push_back(
            {request.connection, request.connection->reserveReply(), TreeListStream::write(reply), request.peerAddress});
    if (!batch)
        finishBatch(); // a failed write ended the batch, and the writes before it are made again by now
}

bool MasterCommandServer::writeSignIn(const db::ConnectedRow& row)
{
    db::Database& db = main.Connection();
    db::Connected connected(db);
    if (!batch || db.engine() != db::Engine::Postgres) {
        // Its own transaction, or a savepoint of the batch that is rolled back alone when it fails.
        db::Transaction write(db);
        const bool written = connected.signIn(row);
        write.commit();
        return written;
    }
    // On PostgreSQL a savepoint costs two more round trips to the server for every sign-in, and a
    // failed statement spoils the whole transaction. So the batch writes without savepoints, and
    // when one write fails the batch is rolled back and the writes before it are made again, each
    // on its own; the failed one is reported to its sign-in.
    try {
        const bool written = connected.signIn(row);
        batchRows.push_back(row);
        return written;
    } catch (const std::exception&) {
        batch.reset();
        for (const db::ConnectedRow& earlier : std::exchange(batchRows, {})) {
            try {
                connected.signIn(earlier);
            } catch (const std::exception& error) {
                qCWarning(masterLog) << "sign-in written again, and not written:" << error.what();
            }
        }
        throw;
    }
}

void MasterCommandServer::finishBatch()
{
    if (batch) {
        try {
            batch->commit();
        } catch (const std::exception& error) {
            // Rolled back: LOGIN answers the same whether its row was written or not.
            qCWarning(masterLog) << "sign-ins not committed:" << error.what();
        }
        batch.reset();
    }
    batchRows.clear();
    for (const HeldReply& held : std::exchange(batchReplies, {}))
        if (!held.connection || !held.connection->sendReply(held.place, held.block))
            qCDebug(masterLog) << "reply to" << held.peer << "dropped: the connection has closed";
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
