#pragma once
// Where each pupil PC is: the address that holds its ident while it is signed in (its claim), and
// the address it signed in from last, the one address that may rename it or move it to another
// room. The last address is learnt only from the PC's own successful sign-in, never from a
// registration, and is kept with the registered client (RGC_LASTIP), so a console restart loses
// none of them. Idents are taken without regard to case (keyOf), so no other spelling of an ident
// is another PC. Main thread only.
#include <QHash>
#include <QString>

#include <functional>

namespace varnel::master {

namespace db {
class Database;
}

class PcPlaces {
public:
    // `database`: the console's connection, for the last addresses.
    explicit PcPlaces(std::function<db::Database&()> database) : database(std::move(database)) {}

    // A client ident as the console keeps it: without trailing blanks, in upper case.
    static QString keyOf(const QString& clientIdent);

    // A LOGIN for the PC from `address` begins. Empty when it may go on (the address holds the
    // PC's place until the sign-in has ended and, when it succeeds, while its connections are
    // open); otherwise the address that holds the PC, and the sign-in is refused.
    QString beginSignIn(const QString& clientIdent, const QString& address);
    // The sign-in begun from `address` has ended. `signedIn`: it succeeded, and the address is the
    // PC's last one from now on; `onNewConnection`: on a connection it was not signed in on yet.
    void endSignIn(const QString& clientIdent, const QString& address, bool signedIn, bool onNewConnection);
    // A connection on which the PC was signed in has ended (or signed out).
    void connectionEnded(const QString& clientIdent);
    // No PC is signed in any more; the last addresses stay.
    void clearClaims() { claims.clear(); }

    // The address the PC signed in from last, also in an earlier run of the console; empty when
    // it has never signed in (or it could not be read).
    QString lastAddressOf(const QString& clientIdent);

private:
    // Who holds a client ident: the address it signed in from, on how many open connections, and
    // how many of its sign-ins from there are under way. Kept while either count is above 0.
    struct Claim {
        QString address;
        int connections = 0;
        int pending = 0;
    };
    void release(const QString& key, int connections, int pending);
    void learnLastAddress(const QString& key, const QString& address);

    std::function<db::Database&()> database;
    QHash<QString, Claim> claims;             // by key
    QHash<QString, QString> lastAddresses;    // by key: what was read or written of RGC_LASTIP
};

} // namespace varnel::master
