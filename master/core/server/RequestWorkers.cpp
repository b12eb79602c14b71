#include "master/core/server/RequestWorkers.h"

#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/db/Connected.h"
#include "master/core/db/ProgramTrees.h"
#include "master/core/db/RegisteredClients.h"
#include "master/core/db/SessionRestrictions.h"
#include "master/core/db/Stamps.h"
#include "master/core/net/WireText.h"

namespace varnel::master {

namespace {

const std::string NoGroupsFound = "NO GROUPS FOUND";
const std::string Unauthorised = "UNAUTHORISIERT";

QString field(const net::CommandRequest& request, std::size_t index)
{
    return net::fromWire(request.field(index));
}

void addRow(TreeList& reply, const QString& text)
{
    reply.addRow(net::toWire(text));
}

} // namespace

RequestWorkers::RequestWorkers(TMainObject& mainObject)
    : main(mainObject), secure([this](const QString& loginName) { return main.Users().StoredPasswords(loginName); })
{
}

TreeList RequestWorkers::SendGroups()
{
    TreeList reply;
    try {
        for (const QString& room : db::ProgramTrees(main.Connection()).rooms())
            addRow(reply, room);
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "GetGroups:" << error.what();
        reply.clear();
    }
    if (reply.rows.empty())
        reply.addRow(NoGroupsFound);
    return reply;
}

TreeList RequestWorkers::Registerclient(const net::CommandRequest& request)
{
    const QString clientIdent = field(request, 1);
    const QString clientSign = field(request, 2);
    const QString room = field(request, 3);
    TreeList reply;
    bool isNew = false;
    try {
        isNew = db::RegisteredClients(main.Connection()).record({clientIdent, clientSign, room}, db::currentStamp());
    } catch (const db::DatabaseError& error) {
        reply.addRow("ERROR");
        addRow(reply, error.message());
    }
    reply.addRow("REGISTER OK");
    reply.addRow(" ");
    reply.addRow(isNew ? "NEW" : "ALTER");
    return reply;
}

TreeList RequestWorkers::ClientLogin(const net::CommandRequest& request)
{
    const QString clientSign = field(request, 1);
    const QString clientIdent = field(request, 2);
    const QString roomSign = field(request, 3);
    const QString userName = request.hasField(4) ? field(request, 4) : QStringLiteral(" ");
    TreeList reply;

    // The PC's row is written only when the PC is registered, in one statement with the check; it
    // replaces the PC's row, whatever a crash or a lost LOGOUT left.
    bool registered = false;
    try {
        const db::ConnectedRow row{clientIdent, db::currentStamp(), roomSign, clientSign, request.peerAddress, userName};
        registered = !clientIdent.isEmpty() && writeSignIn(row);
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "LOGIN: sign-in not recorded:" << error.what();
        registered = isRegisteredClient(clientIdent);
    }
    if (!registered) {
        // An unknown PC is not recorded and nothing is sent to it; it learns it has no profile.
        reply.addRow("NO PROFILE");
        reply.addRow(std::string(ProfileFlagsLength, '0'));
        reply.addRow("");
        return reply;
    }
    if (request.connection)
        request.connection->noteSignedIn(clientIdent);
    guarded("LOGIN: online state", [&] { emit main.Events.onlineStateChanged(clientIdent); });
    guarded("LOGIN: signed in", [&] { emit main.Events.clientSignedIn(clientIdent); });
    guarded("LOGIN: lesson view", [&] { emit main.Events.loginReceived(request); });

    try {
        addProfileRows(reply, clientIdent);
    } catch (const std::exception& error) {
        // The reply goes out with the rows added so far.
        qCWarning(masterLog) << "LOGIN: profile not read:" << error.what();
    }
    return reply;
}

bool RequestWorkers::writeSignIn(const db::ConnectedRow& row)
{
    if (signInWriter)
        return signInWriter(row);
    db::Database& db = main.Connection();
    db::Transaction write(db);
    const bool written = db::Connected(db).signIn(row);
    write.commit();
    return written;
}

bool RequestWorkers::isRegisteredClient(const QString& clientIdent)
{
    try {
        return db::RegisteredClients(main.Connection()).isRegistered(clientIdent);
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "LOGIN: REGCLIENTS not read:" << error.what();
        return false;
    }
}

void RequestWorkers::addProfileRows(TreeList& reply, const QString& clientIdent)
{
    db::SessionRestrictions stored(main.Connection());
    QString profileFlags(ProfileFlagsLength, QLatin1Char('0'));
    QString programId;
    const auto row = stored.SignInRowOf(clientIdent);
    reply.addRow(row && row->sessionIdent.size() >= 30 ? "LOGIN OK" : "NO PROFILE");
    if (row) {
        for (int i = 0; i < ProfileFlagsLength; ++i)
            if (row->switches[std::size_t(i)])
                profileFlags[i] = QLatin1Char('1');
        if (row->programId.size() > 3)
            programId = row->programId;
    }
    addRow(reply, profileFlags);
    addRow(reply, programId);

    const std::vector<db::StartMenuEntry> startMenu = stored.StartMenuOf(clientIdent);
    if (!startMenu.empty() && startMenu.front().sessionIdent.size() <= 20)
        return;
    for (const db::StartMenuEntry& entry : startMenu)
        addRow(reply, entry.link);
}

void RequestWorkers::GetLogin(const net::CommandRequest& request, std::function<void(const TreeList& reply)> answer)
{
    secure.check(request.peerAddress, field(request, 1), field(request, 2), [answer = std::move(answer)](bool signedIn) {
        TreeList reply;
        reply.addRow(signedIn ? "OK" : Unauthorised);
        answer(reply);
    });
}

void RequestWorkers::Logout(const QString& address)
{
    deleteConnectedRows(address);
    guarded("sign-out: telling the windows", [&] { emit main.Events.addressSignedOut(address); });
}

void RequestWorkers::ConnectionDropped(
    const net::CommandConnection& dropped, const QList<net::CommandConnection*>& stillOpen)
{
    QSet<QString> stillSignedIn;
    for (const net::CommandConnection* other : stillOpen)
        if (other != &dropped && other->peerAddress() == dropped.peerAddress())
            stillSignedIn.unite(other->signedInClients());
    if (stillSignedIn.isEmpty()) {
        Logout(dropped.peerAddress());
        return;
    }
    for (const QString& clientIdent : dropped.signedInClients()) {
        if (stillSignedIn.contains(clientIdent))
            continue;
        deleteConnectedRows(dropped.peerAddress(), clientIdent);
        guarded("sign-out: telling the windows", [&] { emit main.Events.onlineStateChanged(clientIdent); });
    }
}

void RequestWorkers::ClearSignIns()
{
    main.ClearConnected();
}

void RequestWorkers::deleteConnectedRows(const QString& address, const QString& clientIdent)
{
    try {
        db::Connected connected(main.Connection());
        if (clientIdent.isEmpty())
            connected.removeAddress(address);
        else
            connected.removeClientAt(address, clientIdent);
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "sign-out of" << address << "not written:" << error.what();
    }
}

void RequestWorkers::WorkRegApp()
{
    main.BigImageIntake = false;
    guarded("progress status", [&] { emit main.Events.programTreeStatus(CollectingStatusText); });
}

void RequestWorkers::ShowReady()
{
    main.ProgramTree.end();
    guarded("progress status", [&] { emit main.Events.programTreeStatus(ReadyStatusText); });
    guarded("progress close", [&] { emit main.Events.programTreeFinished(); });
}

void RequestWorkers::SetLessonStatus(const net::CommandRequest& request)
{
    guarded("LESSON: telling the lesson view", [&] { emit main.Events.lessonStarted(request); });
}

void RequestWorkers::SetLessonClose(const net::CommandRequest& request)
{
    guarded("WORKRESULT: telling the lesson view", [&] { emit main.Events.workResultReady(request); });
}

} // namespace varnel::master
