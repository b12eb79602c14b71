#pragma once
// The signed-in pupil PCs: one CONNECTED row per sign-in of a registered client, written by its
// LOGIN and removed by its sign-out, emptied when the master stops. Every reader of "who is
// online, and where" goes through here. Every call throws DatabaseError; main thread only.
#include "master/core/db/Database.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace varnel::master::db {

// One CONNECTED row, by column.
struct ConnectedRow {
    QString clientIdent; // CON_LFDNR: the client's RGC_IDENT
    QString createStamp; // CON_CREATESTAMP
    QString room;        // CON_ROOM: the room the PC signed in with
    QString clientSign;  // CON_USERSIGN: the PC's name
    QString address;     // CON_IP: the address its sign-in came from
    QString userName;    // CON_USERNAME: the user signed in on the PC
};

class Connected {
public:
    explicit Connected(Database& database) : db(database) {}

    void add(const ConnectedRow& row);
    // Records the sign-in of a registered client, replacing its earlier row; false (and nothing
    // written) when the client is not registered under the row's ident with the row's name, so no
    // PC signs in under another PC's name.
    bool signIn(const ConnectedRow& row);
    // Records the sign-ins of a batch in one statement (the last row of a client counts); the
    // idents of the clients registered under their rows' names, whose rows were written. When any row fails,
    // none is written and the call throws.
    QSet<QString> signIn(const std::vector<ConnectedRow>& rows);
    // Signs out every client at the address.
    void removeAddress(const QString& address);
    // Signs out one client at the address.
    void removeClientAt(const QString& address, const QString& clientIdent);
    void clear();

    // Every row, ordered by the PC's name.
    std::vector<ConnectedRow> all();
    // The first row from this address.
    std::optional<ConnectedRow> atAddress(const QString& address);
    // The row of a signed-in client (CON_LFDNR is its ident).
    std::optional<ConnectedRow> ofClient(const QString& clientIdent);
    bool hasAddress(const QString& address);
    // The addresses of every row, or of the rows of one client.
    QStringList addresses();
    QStringList addressesOf(const QString& clientIdent);
    // The client signed in with this room and PC name, or empty.
    QString clientWithSign(const QString& room, const QString& clientSign);

private:
    Database& db;
};

} // namespace varnel::master::db
