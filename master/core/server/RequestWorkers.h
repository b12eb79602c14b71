#pragma once
// The bodies of the master's request workers: what each client line does to the database, what
// it answers and what it tells the windows (the central object's Events). They run on the main thread, one at a time, in the order
// the lines arrive; only the database's part of a batch of sign-ins (storeSignIns) may run on a
// thread of its own, on a connection of its own. Every answering body builds its ReplyTree in a tree of its own, so no reply
// ever carries another request's rows, and every one of them answers, also when the database fails.
#include "master/core/db/Connected.h"
#include "master/core/db/RegisteredClients.h"
#include "master/core/db/SessionRestrictions.h"
#include "master/core/net/CommandConnection.h"
#include "master/core/net/CommandRequest.h"
#include "master/core/net/LoggedKeys.h"
#include "master/core/server/PcPlaces.h"
#include "master/core/server/RegistrationRate.h"
#include "master/core/server/SecureSignIn.h"
#include "master/core/server/SignInRestore.h"

#include "common/TreeList.h"

#include <QList>
#include <QSet>

#include <functional>
#include <optional>
#include <vector>

namespace varnel::master {

class TMainObject;

class RequestWorkers {
public:
    static constexpr int ProfileFlagsLength = 17;

    // The windows are told through the central object's Events, the program-tree request is its ProgramTree.
    explicit RequestWorkers(TMainObject& main);

    // GetGroups: every room the console knows (Rooms::knownNames), or "NO GROUPS FOUND".
    TreeList SendGroups();
    // Register,<ClientGUID>,"<ClientSign>","<room>": records or updates the registered client. A
    // known client's name or room changes only from the address it signed in from last (PcPlaces),
    // also after a console restart; one that has never signed in keeps them. No other PC renames
    // it or moves it to another room, and no Register teaches the console a PC's address. Refused
    // besides: an ident that is no GUID text, an empty or too long name or room, a name another
    // registered PC has (as the console compares names), and a new PC from an address that has
    // registered too many lately (RegistrationRate). A refusal is answered like a failed
    // registration ("ERROR" and the reason first), logged once per address and reason (a minute),
    // and a refused move marks the PC when its address is known.
    TreeList Registerclient(const net::CommandRequest& request);
    // LOGIN,"<ClientSign>",<ClientGUID>,"<RoomSign>","<user>": records the sign-in of a
    // registered client and answers with its profile state. A sign-in whose name is not the one
    // the client is registered under is refused like an unknown PC's (logged once, and shown on
    // the PC's row), so no PC stands in for another wherever the console follows PCs by name. The LOGIN lines of one turn of the
    // server come together: their rows are written in one statement, which commits them, and
    // their profiles read in one statement each; the replies, in the order of the requests, are
    // those each line would have had alone. When a statement of the batch fails, its work is done
    // again for each line on its own, so a failing line spoils none of the others. While a client
    // is signed in on an open connection (or its sign-in is under way), a LOGIN for it from another
    // address is refused the same way, changes nothing, is logged once and marks the PC
    // (pcClaimedByTwoAddresses): no second address takes a live PC's place (PcPlaces), and a
    // successful sign-in makes its address the PC's last one. Each PC signed in gets its stored
    // restrictions again (SignInRestore) from the rows its batch read.
    std::vector<TreeList> ClientLogins(const std::vector<net::CommandRequest>& requests);

    // The same in three steps, so that the database's part may run on a connection of its own
    // thread: the rows (main thread), writing them and reading the profiles (on `db`, any thread,
    // touching nothing else), then telling the windows and building the replies (main thread).
    struct SignInOutcome {
        QString claimedBy;       // not empty: the address the client is signed in from; refused, not written
        bool registered = false; // its row was written
        bool restrictionsRead = false;
        std::optional<db::SignInRestrictions> restrictions;
        bool startMenuRead = false;
        std::vector<db::StartMenuEntry> startMenu;
    };
    struct SignInBatch {
        std::vector<db::ConnectedRow> rows;  // one per LOGIN line
        std::vector<SignInOutcome> outcomes; // one per row, once stored
    };
    SignInBatch signInBatch(const std::vector<net::CommandRequest>& requests);
    static void storeSignIns(db::Database& db, SignInBatch& batch);
    std::vector<TreeList> answerSignIns(const std::vector<net::CommandRequest>& requests, const SignInBatch& batch);

    // SECURE,"<login name>","<password>": "OK" for a teacher account, else "UNAUTHORISIERT";
    // answered later, once the password has been checked off the main thread (SecureSignIn).
    void GetLogin(const net::CommandRequest& request, std::function<void(const TreeList& reply)> answer);
    // LOGOUT line: every PC at the address is signed out; the clients signed in on `connection`
    // are free to sign in from elsewhere.
    void Logout(const QString& address, net::CommandConnection* connection = nullptr);
    // A connection has ended. A PC that signed in on it and is locked by its stored restrictions
    // left without LOGOUT: its agent ended (or was ended) while locked, which the console shows.
    // When no other open connection from its address has signed in, the address is signed out as
    // for LOGOUT; otherwise only the clients that signed in on the ended connection and on none of
    // the others are signed out, so a late-noticed drop of an old connection never signs out the
    // newer connection of the same PC.
    void ConnectionDropped(const net::CommandConnection& dropped, const QList<net::CommandConnection*>& stillOpen);
    // Signs every PC out: before the server listens, no PC is signed in, whatever a crash left.
    void ClearSignIns();
    // WorkRegApp: the asked PC has started scanning.
    void WorkRegApp();
    // ReadyRegApp: the scan is over; the progress window closes and the intake ends.
    void ShowReady();
    // LESSON and WORKRESULT lines go to the lesson view.
    void SetLessonStatus(const net::CommandRequest& request);
    void SetLessonClose(const net::CommandRequest& request);
    // MissingApps,<ClientGUID>,<hex name>...: what the PC could not offer of its start menu. Taken
    // only from a connection that signed in as that PC, so no PC reports for another; a line that
    // is refused is logged once per address and reason.
    void MissingApps(const net::CommandRequest& request);
    // PcWarnings,<ClientGUID>,<code>...: what the PC could not do. Taken like MissingApps.
    void PcWarnings(const net::CommandRequest& request);

private:
    struct SignInProfiles {
        QHash<QString, db::SignInRestrictions> restrictions;
        QHash<QString, std::vector<db::StartMenuEntry>> startMenus;
    };

    // Whether each row was written (its PC is registered).
    static std::vector<bool> recordSignIns(db::Database& db, const std::vector<db::ConnectedRow>& rows);
    // Whether the row's client is registered under the row's name.
    static bool isRegisteredAs(db::Database& db, const db::ConnectedRow& row);
    // Logs a sign-in under a name that is not the client's own, once per address and client, and
    // marks the PC's row.
    void noteRefusedSignIn(const db::ConnectedRow& row);
    // Why a Register is refused, or nothing; `isNew` tells whether the ident is unknown.
    std::optional<QString> registrationRefusal(
        const db::RegisteredClientRow& wanted, const QString& address, db::RegisteredClients& registered, bool& isNew);
    void noteRefusedRegistration(const QString& address, const QString& clientIdent, const QString& reason);
    static void readProfiles(db::Database& db, SignInBatch& batch);
    void refuseSecondAddress(const db::ConnectedRow& row, const QString& liveAddress);
    void restoreSignedIn(const db::ConnectedRow& row, const SignInOutcome& outcome);
    void deleteConnectedRows(const QString& address, const QString& clientIdent = {});
    // Whether the request's connection signed in as `clientIdent`; a refusal is logged.
    bool reportsForItself(const net::CommandRequest& request, const QString& clientIdent);
    void noteRefusedReport(const QString& keyword, const QString& address, const QString& reason);
    // The PCs whose agent left without LOGOUT while their stored restrictions locked them.
    void noteAgentsEndedWhileLocked(const QStringList& clientIdents);

    TMainObject& main;
    SecureSignIn secure;
    SignInRestore restore;
    PcPlaces places;
    RegistrationRate newRegistrations;
    net::LoggedKeys refusedRegistrationsLogged{std::chrono::minutes(1)}; // address|reason
    net::LoggedKeys refusedSignInsLogged; // reason, address and client ident of the refused sign-ins logged so far
    net::LoggedKeys refusedReportsLogged; // keyword|address|reason of the refused report lines logged so far
};

} // namespace varnel::master
