#include "master/core/server/RequestWorkers.h"

#include "master/core/TMainObject.h"
#include "master/core/db/Stamps.h"
#include "master/core/net/WireText.h"

#include <QLoggingCategory>
#include <QSqlQuery>

#include <exception>

namespace varnel::master {

namespace {

Q_LOGGING_CATEGORY(workerLog, "varnel.master.workers")

const std::string NoGroupsFound = "NO GROUPS FOUND";
const std::string Unauthorised = "UNAUTHORISIERT";

// A call into a window: its failure is logged and the worker goes on.
template <typename Call>
void guarded(const char* what, Call&& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        qCWarning(workerLog) << what << "failed:" << error.what();
    } catch (...) {
        qCWarning(workerLog) << what << "failed";
    }
}

QString field(const net::CommandRequest& request, std::size_t index)
{
    return net::fromWire(request.field(index));
}

void addRow(TreeList& reply, const QString& text)
{
    reply.addRow(net::toWire(text));
}

} // namespace

const QString RequestWorkers::SignInStatement = QStringLiteral(
    "INSERT INTO CONNECTED (CON_LFDNR, CON_CREATESTAMP, CON_ROOM, CON_USERSIGN, CON_IP, CON_USERNAME) "
    "SELECT ?, ?, ?, ?, ?, ? WHERE EXISTS (SELECT 1 FROM REGCLIENTS WHERE RGC_IDENT = ?) "
    "ON CONFLICT (CON_LFDNR) DO UPDATE SET CON_CREATESTAMP = excluded.CON_CREATESTAMP, "
    "CON_ROOM = excluded.CON_ROOM, CON_USERSIGN = excluded.CON_USERSIGN, CON_IP = excluded.CON_IP, "
    "CON_USERNAME = excluded.CON_USERNAME");

RequestWorkers::RequestWorkers(TMainObject& mainObject)
    : main(mainObject), secure([this](const QString& loginName) { return main.Users().StoredPasswords(loginName); })
{
}

TreeList RequestWorkers::SendGroups()
{
    TreeList reply;
    try {
        QSqlQuery q = main.Connection().query(
            QStringLiteral("SELECT DISTINCT TRE_ROOM FROM PRGTREE ORDER BY TRE_ROOM"));
        while (q.next()) {
            const QString room = db::Database::text(q.value(0)).trimmed();
            if (!room.isEmpty())
                addRow(reply, room);
        }
    } catch (const std::exception& error) {
        qCWarning(workerLog) << "GetGroups:" << error.what();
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
        db::Database& db = main.Connection();
        isNew = db.scalar(QStringLiteral("SELECT COUNT(*) FROM REGCLIENTS WHERE RGC_IDENT = ?"), {clientIdent}).toInt() == 0;
        const QString stamp = db::currentStamp();
        if (isNew)
            db.execute(QStringLiteral("INSERT INTO REGCLIENTS (RGC_LFDNR, RGC_IDENT, RGC_CREATESTAMP, RGC_CHANGESTAMP, "
                                      "RGC_ROOM, RGC_SIGN) VALUES (?, ?, ?, ?, ?, ?)"),
                {clientIdent, clientIdent, stamp, stamp, room, clientSign});
        else
            db.execute(QStringLiteral("UPDATE REGCLIENTS SET RGC_CHANGESTAMP = ?, RGC_ROOM = ?, RGC_SIGN = ? "
                                      "WHERE RGC_LFDNR = ?"),
                {stamp, room, clientSign, clientIdent});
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
        const QVariantList row = {clientIdent, db::currentStamp(), roomSign, clientSign, request.peerAddress, userName,
            clientIdent};
        registered = !clientIdent.isEmpty() && writeSignIn(row) > 0;
    } catch (const std::exception& error) {
        qCWarning(workerLog) << "LOGIN: CONNECTED not written:" << error.what();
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
    if (ConsoleHooks* console = main.Hooks.console) {
        guarded("RefreshOnlineState", [&] { console->RefreshOnlineState(clientIdent); });
        guarded("ReapplyClient", [&] { console->ReapplyClient(clientIdent); });
    }
    if (LessonHooks* lessons = main.Hooks.lessons)
        guarded("MarkOnline", [&] { lessons->MarkOnline(request); });

    try {
        addProfileRows(reply, clientIdent);
    } catch (const std::exception& error) {
        // The reply goes out with the rows added so far.
        qCWarning(workerLog) << "LOGIN: profile not read:" << error.what();
    }
    return reply;
}

int RequestWorkers::writeSignIn(const QVariantList& row)
{
    if (signInWriter)
        return signInWriter(row);
    db::Database& db = main.Connection();
    db::Transaction write(db);
    const int rows = db.execute(SignInStatement, row);
    write.commit();
    return rows;
}

bool RequestWorkers::isRegisteredClient(const QString& clientIdent)
{
    try {
        return !clientIdent.isEmpty()
            && main.Connection()
                    .scalar(QStringLiteral("SELECT COUNT(*) FROM REGCLIENTS WHERE RGC_IDENT = ?"), {clientIdent})
                    .toInt() > 0;
    } catch (const std::exception& error) {
        qCWarning(workerLog) << "LOGIN: REGCLIENTS not read:" << error.what();
        return false;
    }
}

void RequestWorkers::addProfileRows(TreeList& reply, const QString& clientIdent)
{
    db::Database& db = main.Connection();
    QString profileFlags(ProfileFlagsLength, QLatin1Char('0'));
    QString programId;
    bool hasRow = false, hasSession = false;
    static const QString restrictionsOfClient = [] {
        QString columns = QStringLiteral("SHP_SESSIONID");
        for (int i = 0; i <= 15; ++i)
            columns += QStringLiteral(", SHP_FLAG_%1").arg(i, 2, 10, QLatin1Char('0'));
        columns += QStringLiteral(", SHP_FLAG_16, SHP_PROGRAMMID");
        return QStringLiteral("SELECT %1 FROM DADUVIVUVARU WHERE SHP_USERID = ?").arg(columns);
    }();
    db.forEachRow(restrictionsOfClient, {clientIdent}, [&](const QSqlQuery& q) {
        if (hasRow)
            return; // the first row counts
        hasRow = true;
        hasSession = db::Database::text(q.value(0)).size() >= 30;
        for (int i = 0; i < ProfileFlagsLength; ++i)
            if (q.value(1 + i).toBool())
                profileFlags[i] = QLatin1Char('1');
        const QString program = db::Database::text(q.value(1 + ProfileFlagsLength));
        if (program.size() > 3)
            programId = program;
    });
    reply.addRow(hasSession ? "LOGIN OK" : "NO PROFILE");
    addRow(reply, profileFlags);
    addRow(reply, programId);

    bool first = true, listed = true;
    db.forEachRow(QStringLiteral("SELECT SHARPAPP.SHP_SESSIONID, MENUAPP.MAP_LINK FROM SHARPAPP "
                                 "JOIN MENUAPP ON MENUAPP.MAP_IDENT = SHARPAPP.SHP_APPID "
                                 "WHERE SHARPAPP.SHP_USERID = ?"),
        {clientIdent}, [&](const QSqlQuery& q) {
            if (first && db::Database::text(q.value(0)).size() <= 20)
                listed = false;
            first = false;
            if (listed)
                addRow(reply, db::Database::text(q.value(1)));
        });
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
    if (LessonHooks* lessons = main.Hooks.lessons)
        guarded("MarkOffline", [&] { lessons->MarkOffline(address); });
    deleteConnectedRows(address);
    if (ConsoleHooks* console = main.Hooks.console)
        guarded("MarkAddressOffline", [&] { console->MarkAddressOffline(address); });
    if (ThumbnailHooks* grid = main.Hooks.thumbnails)
        guarded("thumbnail placeholder", [&] { grid->ShowPlaceholder(address); });
    if (ThumbnailHooks* speedBar = main.Hooks.speedBar)
        guarded("speed bar placeholder", [&] { speedBar->ShowPlaceholder(address); });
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
        if (ConsoleHooks* console = main.Hooks.console)
            guarded("RefreshOnlineState", [&] { console->RefreshOnlineState(clientIdent); });
    }
}

void RequestWorkers::ClearSignIns()
{
    main.ClearConnected();
}

void RequestWorkers::deleteConnectedRows(const QString& address, const QString& clientIdent)
{
    try {
        if (clientIdent.isEmpty())
            main.Connection().execute(QStringLiteral("DELETE FROM CONNECTED WHERE CON_IP = ?"), {address});
        else
            main.Connection().execute(
                QStringLiteral("DELETE FROM CONNECTED WHERE CON_IP = ? AND CON_LFDNR = ?"), {address, clientIdent});
    } catch (const std::exception& error) {
        qCWarning(workerLog) << "sign-out of" << address << "not written:" << error.what();
    }
}

void RequestWorkers::WorkRegApp()
{
    main.BigImageIntake = false;
    if (ProgramTreeProgress* progress = main.Hooks.progress)
        guarded("progress status", [&] { progress->SetStatus(CollectingStatusText); });
}

void RequestWorkers::ShowReady()
{
    main.ProgramTree.end();
    if (ProgramTreeProgress* progress = main.Hooks.progress) {
        guarded("progress status", [&] { progress->SetStatus(ReadyStatusText); });
        guarded("progress close", [&] { progress->Close(); });
    }
}

void RequestWorkers::SetLessonStatus(const net::CommandRequest& request)
{
    if (LessonHooks* lessons = main.Hooks.lessons)
        guarded("MarkWorking", [&] { lessons->MarkWorking(request); });
}

void RequestWorkers::SetLessonClose(const net::CommandRequest& request)
{
    if (LessonHooks* lessons = main.Hooks.lessons)
        guarded("FetchWorkResult", [&] { lessons->FetchWorkResult(request); });
}

} // namespace varnel::master
