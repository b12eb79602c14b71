#pragma once
// The restrictions in force per pupil PC: one DADUVIVUVARU row per client and, for the
// replacement start menu, its SHARPAPP rows. A client's rows are replaced in one transaction, so
// a failed write keeps the rows it had. Shutting the PC down is a one-shot: no row ever stores it,
// whatever a writer hands in, so a stored profile can never shut a PC down again. The teacher's
// closing removes the rows of the session; a sign-in reads the client's row and start menu back,
// for a batch of sign-ins in one statement each.
#include "master/core/db/Database.h"

#include "common/RestrictionFlags.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace varnel::master::db {

// One DADUVIVUVARU row, by column.
struct SessionRestrictionRow {
    QString sessionIdent;          // SHP_SESSIONID: the signed-in teacher's USR_IDENT
    RestrictionFlags flags;        // SHP_RESTRICTIONS
    QString profileIdent;          // SHP_INDEX_ROLE
    QString clientIdent;           // SHP_USERID
    std::array<bool, 16> switches; // SHP_FLAG_00 to SHP_FLAG_15
    QString programId;             // SHP_PROGRAMMID: the selected program's link, or empty
    bool keyboard = false;         // SHP_FLAG_17 (SHP_FLAG_16 is always false)

    // The row the classroom console writes: switches 0 to 15 are flag positions 0 to 15.
    static SessionRestrictionRow fromConsole(const QString& sessionIdent, const RestrictionFlags& flags,
        const QString& profileIdent, const QString& clientIdent, const QString& programId);
    // The row the speed bar writes: its own order of flag positions in the switches, no program,
    // and the keyboard switch left off (the speed bar's writer put shutdown there).
    static SessionRestrictionRow fromSpeedBar(const QString& sessionIdent, const RestrictionFlags& flags,
        const QString& profileIdent, const QString& clientIdent);
};

// One SHARPAPP row's own values.
struct SessionProgramRow {
    QString appIdent; // SHP_APPID: the program's MAP_IDENT
    QString appSign;  // SHP_APPSIGN: its display name
};

// What the console shows for a client: its stored flags and the name of the stored profile.
struct StoredRestrictions {
    bool found = false;
    QString flags;       // shutdown cleared
    QString profileName; // empty when the profile no longer exists (or never did)
};

// What a client's sign-in is answered from: its DADUVIVUVARU row...
struct SignInRestrictions {
    QString sessionIdent;           // SHP_SESSIONID
    std::array<bool, 17> switches;  // SHP_FLAG_00 to SHP_FLAG_16
    QString programId;              // SHP_PROGRAMMID
    QString flags;                  // SHP_RESTRICTIONS: what the sign-in sends the PC again
};

// ...and its SHARPAPP rows with their programs' links.
struct StartMenuEntry {
    QString sessionIdent; // SHP_SESSIONID
    QString link;         // MAP_LINK
};

class SessionRestrictions {
public:
    // What a command that applied restrictions tells once at its end: "%1" the PCs whose rows
    // could not be stored (they keep their old ones), "%2" the first database error.
    static inline const QString StoreFailedMessage =
        QStringLiteral("Die Restriktionen konnten für folgende Clients nicht gespeichert werden:\r%1\r\r%2");

    explicit SessionRestrictions(Database& database) : db(database) {}

    // Replaces the client's rows; throws db::DatabaseError and leaves the old rows on failure.
    void Replace(const SessionRestrictionRow& row, const QList<SessionProgramRow>& programs);
    // The first stored row of the client, joined with its profile.
    StoredRestrictions StoredFor(const QString& clientIdent);
    // The program links of the client's stored start menu, in the order the database gives its rows.
    QStringList MenuLinksFor(const QString& clientIdent);

    // The client's first row, as a sign-in reads it.
    std::optional<SignInRestrictions> SignInRowOf(const QString& clientIdent);
    // The client's start menu joined with its programs' links.
    std::vector<StartMenuEntry> StartMenuOf(const QString& clientIdent);
    // The same for a batch of sign-ins, each in one statement, by client ident (without trailing
    // blanks); a client without rows is missing.
    QHash<QString, SignInRestrictions> SignInRowsOf(const QStringList& clientIdents);
    QHash<QString, std::vector<StartMenuEntry>> StartMenusOf(const QStringList& clientIdents);
    // Removes the rows the teacher's session wrote (at the teacher's closing).
    void DeleteSession(const QString& sessionIdent);
    // Removes the restriction rows the teacher's session wrote for the clients of one profile
    // ("Profil für Gruppe aufheben"); their start-menu rows go with the next apply.
    void DeleteSessionProfile(const QString& sessionIdent, const QString& profileIdent);

    // The text as it may be stored: shutdown ('1' at its position) never is.
    static RestrictionFlags withoutShutdown(RestrictionFlags flags);

private:
    Database& db;
};

} // namespace varnel::master::db
