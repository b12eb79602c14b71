#include "master/core/server/RequestWorkers.h"

#include "master/core/ConsoleProfile.h"
#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/db/Connected.h"
#include "master/core/db/ProgramTrees.h"
#include "master/core/db/Rooms.h"
#include "master/core/db/RegisteredClients.h"
#include "master/core/db/SessionRestrictions.h"
#include "master/core/db/Stamps.h"
#include "master/core/net/WireText.h"

#include "common/MissingProgramsLine.h"
#include "common/Ident.h"
#include "common/PcWarningsLine.h"
#include "common/RegistrationLimits.h"
#include "common/RestrictionFlags.h"

namespace varnel::master {

namespace {

const std::string NoGroupsFound = "NO GROUPS FOUND";
const std::string Unauthorised = "UNAUTHORISIERT";
const QString RegisterRefused = QStringLiteral(
    "Name und Raum dieses Clients können nur von der Adresse aus geändert werden, von der er sich zuletzt angemeldet hat.");
const QString NameTaken = QStringLiteral(
    "Der Name \"%1\" ist bereits für einen anderen PC registriert. Ein neu eingerichteter PC erhält seinen alten "
    "Namen erst, wenn ein Administrator den alten Eintrag unter \"Clients\" gelöscht hat.");
const QString NotAnIdent = QStringLiteral("Die Kennung des Clients ist ungültig.");
const QString NameOrRoomEmpty = QStringLiteral("Name und Raum dürfen nicht leer sein.");
const QString NameOrRoomTooLong = QStringLiteral("Der Name darf höchstens %1 und der Raum höchstens %2 Zeichen lang sein.");
const QString TooManyNew = QStringLiteral(
    "Von dieser Adresse wurden zu viele neue Clients registriert. Bitte versuchen Sie es in einigen Minuten erneut.");

QString field(const net::CommandRequest& request, std::size_t index)
{
    return net::fromWire(request.field(index));
}

void addRow(TreeList& reply, const QString& text)
{
    reply.addRow(net::toWire(text));
}

// A client ident of a line, as the console keeps it (PcPlaces::keyOf).
QString identField(const net::CommandRequest& request, std::size_t index)
{
    return PcPlaces::keyOf(field(request, index));
}

// What a refused sign-in is answered: the reply of a PC without a profile.
void addRefusalRows(TreeList& reply)
{
    reply.addRow("NO PROFILE");
    reply.addRow(std::string(RequestWorkers::ProfileFlagsLength, '0'));
    reply.addRow("");
}

// The first rows of a LOGIN reply: its profile state, flags and program.
void addRestrictionRows(TreeList& reply, const std::optional<db::SignInRestrictions>& row)
{
    QString profileFlags(RequestWorkers::ProfileFlagsLength, QLatin1Char('0'));
    QString programId;
    reply.addRow(row && row->sessionIdent.size() >= 30 ? "LOGIN OK" : "NO PROFILE");
    if (row) {
        for (int i = 0; i < RequestWorkers::ProfileFlagsLength; ++i)
            if (row->switches[std::size_t(i)])
                profileFlags[i] = QLatin1Char('1');
        if (row->programId.size() > 3)
            programId = row->programId;
    }
    addRow(reply, profileFlags);
    addRow(reply, programId);
}

// The links of the replacement start menu, unless its first row belongs to no session.
void addStartMenuRows(TreeList& reply, const std::vector<db::StartMenuEntry>& startMenu)
{
    if (!startMenu.empty() && startMenu.front().sessionIdent.size() <= 20)
        return;
    for (const db::StartMenuEntry& entry : startMenu)
        addRow(reply, entry.link);
}

// Whether stored flags lock what only a running agent holds: keys, mouse, panels, desktop, start
// menu, keyboard and screen (the firewall and the removable-media lock outlive the agent).
bool locksWhileAgentRuns(const QString& storedFlags)
{
    const RestrictionFlags flags(storedFlags.toStdString());
    for (std::size_t position = 0; position < RestrictionCount; ++position) {
        const auto restriction = static_cast<Restriction>(position);
        const bool outlivesAgent = restriction == Restriction::StartProgram || restriction == Restriction::Shutdown
            || restriction == Restriction::Internet || restriction == Restriction::RemovableMedia;
        if (!outlivesAgent && flags.isSet(position))
            return true;
    }
    return false;
}

} // namespace

RequestWorkers::RequestWorkers(TMainObject& mainObject)
    : main(mainObject), secure([this](const QString& loginName) { return main.Users().StoredPasswords(loginName); }),
      restore(mainObject), places([this]() -> db::Database& { return main.Connection(); })
{
}

TreeList RequestWorkers::SendGroups()
{
    TreeList reply;
    try {
        for (const QString& room : db::Rooms(main.Connection()).knownNames())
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
    const db::RegisteredClientRow wanted{
        identField(request, 1), db::Database::text(field(request, 2)), db::Database::text(field(request, 3))};
    TreeList reply;
    bool isNew = false;
    try {
        db::RegisteredClients registered(main.Connection());
        if (const std::optional<QString> refusal = registrationRefusal(wanted, request.peerAddress, registered, isNew)) {
            isNew = false;
            reply.addRow("ERROR");
            addRow(reply, *refusal);
        } else if (isNew || places.lastAddressOf(wanted.clientIdent) == request.peerAddress) {
            isNew = registered.record(wanted, db::currentStamp());
        } // else: asked from elsewhere with what is registered; nothing to change
    } catch (const db::DatabaseError& error) {
        reply.clear();
        reply.addRow("ERROR");
        addRow(reply, error.message());
    }
    reply.addRow("REGISTER OK");
    reply.addRow(" ");
    reply.addRow(isNew ? "NEW" : "ALTER");
    return reply;
}

std::optional<QString> RequestWorkers::registrationRefusal(
    const db::RegisteredClientRow& wanted, const QString& address, db::RegisteredClients& registered, bool& isNew)
{
    const QString& clientIdent = wanted.clientIdent;
    if (!isIdent(clientIdent.toStdString()))
        return NotAnIdent;
    if (wanted.clientSign.trimmed().isEmpty() || wanted.room.trimmed().isEmpty())
        return NameOrRoomEmpty;
    if (wanted.clientSign.size() > MaxPcNameLength || wanted.room.size() > MaxRoomNameLength)
        return NameOrRoomTooLong.arg(MaxPcNameLength).arg(MaxRoomNameLength);
    const std::optional<db::RegisteredClientRow> known = registered.rowOf(clientIdent);
    isNew = !known;
    if (known) {
        if (known->clientSign == wanted.clientSign && known->room == wanted.room)
            return std::nullopt;
        const QString lastAddress = places.lastAddressOf(clientIdent);
        if (lastAddress != address) {
            noteRefusedRegistration(address, clientIdent,
                QStringLiteral("the client signed in last from ")
                    + (lastAddress.isEmpty() ? QStringLiteral("no address") : lastAddress));
            if (!lastAddress.isEmpty())
                guarded("Register: telling the windows",
                    [&] { emit main.Events.pcClaimedByTwoAddresses(clientIdent, lastAddress, address); });
            return RegisterRefused;
        }
    } else if (!newRegistrations.allow(address, RegistrationRate::Clock::now())) {
        noteRefusedRegistration(address, clientIdent, QStringLiteral("too many new clients from this address"));
        return TooManyNew;
    }
    if (!known || !db::RegisteredClients::sameName(known->clientSign, wanted.clientSign)) {
        if (const std::optional<QString> other = registered.otherClientNamed(wanted.clientSign, clientIdent)) {
            noteRefusedRegistration(address, clientIdent, QStringLiteral("the name is registered for ") + *other);
            return NameTaken.arg(wanted.clientSign);
        }
    }
    return std::nullopt;
}

void RequestWorkers::noteRefusedRegistration(const QString& address, const QString& clientIdent, const QString& reason)
{
    if (refusedRegistrationsLogged.first(address + QLatin1Char('|') + reason))
        qCWarning(masterLog).noquote() << "Register from" << address << "of the client" << clientIdent
                                       << "refused:" << reason;
}

std::vector<TreeList> RequestWorkers::ClientLogins(const std::vector<net::CommandRequest>& requests)
{
    SignInBatch batch = signInBatch(requests);
    storeSignIns(main.Connection(), batch);
    return answerSignIns(requests, batch);
}

RequestWorkers::SignInBatch RequestWorkers::signInBatch(const std::vector<net::CommandRequest>& requests)
{
    const QString stamp = db::currentStamp();
    SignInBatch batch;
    batch.rows.reserve(requests.size());
    batch.outcomes.assign(requests.size(), {});
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const net::CommandRequest& request = requests[i];
        batch.rows.push_back({identField(request, 2), stamp, field(request, 3), field(request, 1),
            request.peerAddress, request.hasField(4) ? field(request, 4) : QStringLiteral(" ")});
        batch.outcomes[i].claimedBy = places.beginSignIn(batch.rows.back().clientIdent, request.peerAddress);
    }
    return batch;
}

void RequestWorkers::storeSignIns(db::Database& db, SignInBatch& batch)
{
    std::vector<std::size_t> taken; // the rows no other address holds
    for (std::size_t i = 0; i < batch.rows.size(); ++i)
        if (batch.outcomes[i].claimedBy.isEmpty())
            taken.push_back(i);
    std::vector<bool> registered;
    if (taken.size() == batch.rows.size()) {
        registered = recordSignIns(db, batch.rows);
    } else {
        std::vector<db::ConnectedRow> rows;
        for (const std::size_t i : taken)
            rows.push_back(batch.rows[i]);
        registered = recordSignIns(db, rows);
    }
    for (std::size_t k = 0; k < taken.size(); ++k)
        batch.outcomes[taken[k]].registered = registered[k];
    readProfiles(db, batch);
}

void RequestWorkers::readProfiles(db::Database& db, SignInBatch& batch)
{
    QStringList signedIn;
    for (std::size_t i = 0; i < batch.rows.size(); ++i)
        if (batch.outcomes[i].registered)
            signedIn << batch.rows[i].clientIdent;
    if (signedIn.isEmpty())
        return;
    db::SessionRestrictions stored(db);
    std::optional<SignInProfiles> profiles;
    if (signedIn.size() > 1) {
        try {
            profiles = SignInProfiles{stored.SignInRowsOf(signedIn), stored.StartMenusOf(signedIn)};
        } catch (const std::exception& error) {
            qCWarning(masterLog) << "LOGIN: the profiles of" << signedIn.size()
                                 << "sign-ins not read at once, each is read on its own:" << error.what();
        }
    }
    for (std::size_t i = 0; i < batch.rows.size(); ++i) {
        SignInOutcome& outcome = batch.outcomes[i];
        if (!outcome.registered)
            continue;
        const QString& clientIdent = batch.rows[i].clientIdent;
        try {
            if (profiles) {
                const QString key = db::Database::text(clientIdent);
                const auto row = profiles->restrictions.constFind(key);
                if (row != profiles->restrictions.cend())
                    outcome.restrictions = *row;
                outcome.restrictionsRead = true;
                outcome.startMenu = profiles->startMenus.value(key);
                outcome.startMenuRead = true;
            } else {
                outcome.restrictions = stored.SignInRowOf(clientIdent);
                outcome.restrictionsRead = true;
                outcome.startMenu = stored.StartMenuOf(clientIdent);
                outcome.startMenuRead = true;
            }
        } catch (const std::exception& error) {
            // The reply goes out with the rows read so far.
            qCWarning(masterLog) << "LOGIN: profile not read:" << error.what();
        }
    }
}

std::vector<TreeList> RequestWorkers::answerSignIns(
    const std::vector<net::CommandRequest>& requests, const SignInBatch& batch)
{
    std::vector<TreeList> replies(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const SignInOutcome& outcome = batch.outcomes[i];
        const db::ConnectedRow& row = batch.rows[i];
        TreeList& reply = replies[i];
        if (!outcome.claimedBy.isEmpty()) {
            refuseSecondAddress(row, outcome.claimedBy);
            addRefusalRows(reply);
            continue;
        }
        const net::CommandRequest& request = requests[i];
        const bool newOnConnection = outcome.registered && request.connection
            && request.connection->noteSignedIn(row.clientIdent);
        places.endSignIn(row.clientIdent, row.address, outcome.registered, newOnConnection);
        if (!outcome.registered) {
            // An unknown PC, or one that names another PC, is not recorded and nothing is sent to
            // it; it learns it has no profile.
            noteRefusedSignIn(row);
            addRefusalRows(reply);
            continue;
        }
        const QString& clientIdent = row.clientIdent;
        guarded("LOGIN: online state", [&] { emit main.Events.onlineStateChanged(clientIdent); });
        guarded("LOGIN: signed in", [&] { emit main.Events.clientSignedIn(clientIdent); });
        guarded("LOGIN: stored restrictions", [&] { restoreSignedIn(row, outcome); });
        guarded("LOGIN: lesson view", [&] { emit main.Events.loginReceived(request); });
        if (outcome.restrictionsRead)
            addRestrictionRows(reply, outcome.restrictions);
        if (outcome.startMenuRead)
            addStartMenuRows(reply, outcome.startMenu);
    }
    return replies;
}

std::vector<bool> RequestWorkers::recordSignIns(db::Database& db, const std::vector<db::ConnectedRow>& rows)
{
    // The PC's row is written only when the PC is registered, in one statement with the check; it
    // replaces the PC's row, whatever a crash or a lost LOGOUT left.
    db::Connected connected(db);
    std::vector<bool> written(rows.size(), false);
    if (rows.size() > 1) {
        try {
            std::vector<db::ConnectedRow> known;
            for (const db::ConnectedRow& row : rows)
                if (!row.clientIdent.isEmpty())
                    known.push_back(row);
            const QSet<QString> registered = connected.signIn(known);
            for (std::size_t i = 0; i < rows.size(); ++i)
                written[i] = !rows[i].clientIdent.isEmpty()
                    && registered.contains(db::Database::text(rows[i].clientIdent));
            return written;
        } catch (const std::exception& error) {
            // Nothing of the batch is written; each sign-in is written on its own, so a failing
            // one spoils none of the others.
            qCWarning(masterLog) << "LOGIN:" << rows.size()
                                 << "sign-ins not recorded at once, each is recorded on its own:" << error.what();
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QString& clientIdent = rows[i].clientIdent;
        try {
            written[i] = !clientIdent.isEmpty() && connected.signIn(rows[i]);
        } catch (const std::exception& error) {
            qCWarning(masterLog) << "LOGIN: sign-in not recorded:" << error.what();
            written[i] = isRegisteredAs(db, rows[i]);
        }
    }
    return written;
}

bool RequestWorkers::isRegisteredAs(db::Database& db, const db::ConnectedRow& row)
{
    try {
        return db::RegisteredClients(db).signOf(row.clientIdent) == db::Database::text(row.clientSign);
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "LOGIN: REGCLIENTS not read:" << error.what();
        return false;
    }
}

void RequestWorkers::restoreSignedIn(const db::ConnectedRow& row, const SignInOutcome& outcome)
{
    // What could not be read is not sent: the PC is never told less than what is stored.
    if (!outcome.restrictionsRead)
        return;
    SignInRestore::Stored stored;
    if (outcome.restrictions)
        stored.flags = outcome.restrictions->flags;
    if (flagsForSignIn(stored.flags).isSet(Restriction::ReplaceStartMenu)) {
        if (!outcome.startMenuRead)
            return;
        for (const db::StartMenuEntry& entry : outcome.startMenu)
            stored.menuLinks << entry.link;
    }
    restore.Reapply(row.clientIdent, row.address, stored);
}

void RequestWorkers::refuseSecondAddress(const db::ConnectedRow& row, const QString& liveAddress)
{
    if (refusedSignInsLogged.first(QStringLiteral("claimed|") + row.address + QLatin1Char('|') + row.clientIdent))
        qCWarning(masterLog).noquote() << "LOGIN from" << row.address << "refused: the client" << row.clientIdent
                                       << "is signed in from" << liveAddress;
    guarded("LOGIN: telling the windows",
        [&] { emit main.Events.pcClaimedByTwoAddresses(row.clientIdent, liveAddress, row.address); });
}

void RequestWorkers::noteRefusedSignIn(const db::ConnectedRow& row)
{
    // A PC that keeps trying is logged once, not once per line, and the check itself is done
    // only until then.
    const QString key = row.address + QLatin1Char('|') + row.clientIdent;
    if (row.clientIdent.isEmpty() || refusedSignInsLogged.contains(key))
        return;
    std::optional<QString> registeredSign;
    try {
        registeredSign = db::RegisteredClients(main.Connection()).signOf(row.clientIdent);
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "LOGIN: REGCLIENTS not read:" << error.what();
        return;
    }
    if (!registeredSign)
        return; // not registered at all: an ordinary refusal
    refusedSignInsLogged.first(key);
    qCWarning(masterLog).noquote() << "LOGIN from" << row.address << "refused: the client" << row.clientIdent
                                   << "is registered as" << *registeredSign << "and signed in as" << row.clientSign;
    guarded("LOGIN: telling the windows", [&] { main.PcWarnings.markSignInRefused(row.clientIdent, row.address); });
}

void RequestWorkers::GetLogin(const net::CommandRequest& request, std::function<void(const TreeList& reply)> answer)
{
    secure.check(request.peerAddress, field(request, 1), field(request, 2), [answer = std::move(answer)](bool signedIn) {
        TreeList reply;
        reply.addRow(signedIn ? "OK" : Unauthorised);
        answer(reply);
    });
}

void RequestWorkers::Logout(const QString& address, net::CommandConnection* connection)
{
    if (connection) {
        for (const QString& clientIdent : connection->signedInClients())
            places.connectionEnded(clientIdent);
        connection->forgetSignIns();
    }
    deleteConnectedRows(address);
    guarded("sign-out: missing programs", [&] { main.MissingPrograms.forgetAddress(address); });
    guarded("sign-out: warnings", [&] { main.PcWarnings.forgetAddress(address); });
    guarded("sign-out: telling the windows", [&] { emit main.Events.addressSignedOut(address); });
}

void RequestWorkers::ConnectionDropped(
    const net::CommandConnection& dropped, const QList<net::CommandConnection*>& stillOpen)
{
    for (const QString& clientIdent : dropped.signedInClients())
        places.connectionEnded(clientIdent);
    QSet<QString> stillSignedIn;
    for (const net::CommandConnection* other : stillOpen)
        if (other != &dropped && other->peerAddress() == dropped.peerAddress())
            for (const QString& clientIdent : other->signedInClients())
                stillSignedIn.insert(clientIdent);
    QStringList left;
    for (const QString& clientIdent : dropped.signedInClients())
        if (!stillSignedIn.contains(clientIdent))
            left << clientIdent;
    noteAgentsEndedWhileLocked(left);
    if (stillSignedIn.isEmpty()) {
        Logout(dropped.peerAddress());
        return;
    }
    for (const QString& clientIdent : dropped.signedInClients()) {
        if (stillSignedIn.contains(clientIdent))
            continue;
        deleteConnectedRows(dropped.peerAddress(), clientIdent);
        guarded("sign-out: missing programs", [&] { main.MissingPrograms.forget(clientIdent); });
        guarded("sign-out: warnings", [&] { main.PcWarnings.forget(clientIdent); });
        guarded("sign-out: telling the windows", [&] { emit main.Events.onlineStateChanged(clientIdent); });
    }
}

void RequestWorkers::ClearSignIns()
{
    main.ClearConnected();
    main.MissingPrograms.clear();
    main.PcWarnings.clear();
    places.clearClaims();
}

void RequestWorkers::noteAgentsEndedWhileLocked(const QStringList& clientIdents)
{
    for (const QString& clientIdent : clientIdents) {
        try {
            if (locksWhileAgentRuns(db::SessionRestrictions(main.Connection()).StoredFor(clientIdent).flags))
                main.PcWarnings.markAgentEndedWhileLocked(clientIdent);
        } catch (const std::exception& error) {
            qCWarning(masterLog) << "restrictions of a dropped PC not read:" << error.what();
        }
    }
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

void RequestWorkers::MissingApps(const net::CommandRequest& request)
{
    MissingProgramsReport report;
    try {
        report = MissingProgramsLine::read(request.fields);
    } catch (const FormatError& error) {
        noteRefusedReport(QStringLiteral("MissingApps"), request.peerAddress, QString::fromUtf8(error.what()));
        return;
    }
    const QString clientIdent = PcPlaces::keyOf(net::fromWire(report.clientIdent));
    if (!reportsForItself(request, clientIdent))
        return;
    QString pcName = clientIdent;
    try {
        if (const std::optional<QString> sign = db::RegisteredClients(main.Connection()).signOf(clientIdent))
            pcName = *sign;
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "MissingApps: REGCLIENTS not read:" << error.what();
    }
    QStringList programs;
    for (const std::string& program : report.programs)
        programs << QString::fromUtf8(program.data(), qsizetype(program.size()));
    guarded("MissingApps: telling the windows",
        [&] { main.MissingPrograms.report(clientIdent, pcName, request.peerAddress, programs); });
}

void RequestWorkers::PcWarnings(const net::CommandRequest& request)
{
    PcWarningsReport report;
    try {
        report = PcWarningsLine::read(request.fields);
    } catch (const FormatError& error) {
        noteRefusedReport(QStringLiteral("PcWarnings"), request.peerAddress, QString::fromUtf8(error.what()));
        return;
    }
    const QString clientIdent = PcPlaces::keyOf(net::fromWire(report.clientIdent));
    if (!reportsForItself(request, clientIdent))
        return;
    guarded("PcWarnings: telling the windows",
        [&] { main.PcWarnings.report(clientIdent, request.peerAddress, report.warnings); });
}

bool RequestWorkers::reportsForItself(const net::CommandRequest& request, const QString& clientIdent)
{
    if (request.connection && request.connection->signedInClients().contains(clientIdent))
        return true;
    noteRefusedReport(net::fromWire(request.field(0)), request.peerAddress,
        QStringLiteral("not signed in on this connection as ") + clientIdent);
    return false;
}

void RequestWorkers::noteRefusedReport(const QString& keyword, const QString& address, const QString& reason)
{
    if (!refusedReportsLogged.first(keyword + QLatin1Char('|') + address + QLatin1Char('|') + reason))
        return;
    qCWarning(masterLog).noquote() << keyword << "from" << address << "ignored:" << reason;
}

} // namespace varnel::master
