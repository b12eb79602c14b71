#pragma once
// The registered pupil PCs (REGCLIENTS): recorded or updated by their registration, looked up at
// every sign-in, listed by profile (GROUPCLIENTS) for the classroom console and the thumbnail
// grid; each with the address it signed in from last (RGC_LASTIP). Every call throws
// DatabaseError; main thread only.
#include "master/core/db/Database.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace varnel::master::db {

// One REGCLIENTS row's own values.
struct RegisteredClientRow {
    QString clientIdent; // RGC_IDENT (and RGC_LFDNR): the PC's ClientGUID
    QString clientSign;  // RGC_SIGN: the PC's name
    QString room;        // RGC_ROOM
};

class RegisteredClients {
public:
    explicit RegisteredClients(Database& database) : db(database) {}

    bool isRegistered(const QString& clientIdent);
    // The name (RGC_SIGN) the client is registered under, or nothing when it is not registered.
    std::optional<QString> signOf(const QString& clientIdent);
    // The client's row, or nothing when it is not registered.
    std::optional<RegisteredClientRow> rowOf(const QString& clientIdent);
    // Records a new client, or updates the name and room of a known one; true when it was new.
    bool record(const RegisteredClientRow& row, const QString& stamp);
    // The clients of a profile, and the clients of no profile; both ordered by the PC's name.
    std::vector<RegisteredClientRow> ofProfile(const QString& profileIdent);
    std::vector<RegisteredClientRow> withoutProfile();
    // Every registered client, by room, then name.
    std::vector<RegisteredClientRow> all();
    // The rooms the registered clients name, each once, ascending.
    QStringList rooms();
    // The clients registered in a room, by name.
    std::vector<RegisteredClientRow> inRoom(const QString& room);
    // Another client registered under `clientSign` as the console compares PC names (sameName),
    // or nothing.
    std::optional<QString> otherClientNamed(const QString& clientSign, const QString& clientIdent);
    // Whether two PC names are one for the console: leading and trailing blanks and case aside.
    static bool sameName(const QString& a, const QString& b);

    // The address the client signed in from last, or an empty text.
    QString lastAddressOf(const QString& clientIdent);
    void setLastAddress(const QString& clientIdent, const QString& address);

    // Every registered client with all its columns, ordered by room, then name (the clients window).
    QSqlQuery list();
    // The statement `list` runs.
    static QString listStatement();

private:
    Database& db;
};

} // namespace varnel::master::db
