#include "master/core/db/Connected.h"

#include <QSqlQuery>

namespace varnel::master::db {

namespace {

const QString Columns = QStringLiteral("CON_LFDNR, CON_CREATESTAMP, CON_ROOM, CON_USERSIGN, CON_IP, CON_USERNAME");

QString column(const QSqlQuery& query, int index)
{
    return Database::text(query.value(index)).trimmed();
}

ConnectedRow rowOf(const QSqlQuery& query)
{
    return {column(query, 0), column(query, 1), column(query, 2), column(query, 3), column(query, 4), column(query, 5)};
}

QStringList firstColumn(QSqlQuery query)
{
    QStringList values;
    while (query.next())
        values << column(query, 0);
    return values;
}

} // namespace

void Connected::add(const ConnectedRow& row)
{
    db.execute(QStringLiteral("INSERT INTO CONNECTED (%1) VALUES (?, ?, ?, ?, ?, ?)").arg(Columns),
        {row.clientIdent, row.createStamp, row.room, row.clientSign, row.address, row.userName});
}

bool Connected::signIn(const ConnectedRow& row)
{
    // One statement, so a burst of sign-ins costs one round trip each: the registration check,
    // and the PC's row replaced whatever a crash or a lost LOGOUT left.
    static const QString signInStatement = QStringLiteral(
        "INSERT INTO CONNECTED (%1) "
        "SELECT ?, ?, ?, ?, ?, ? WHERE EXISTS (SELECT 1 FROM REGCLIENTS WHERE RGC_IDENT = ?) "
        "ON CONFLICT (CON_LFDNR) DO UPDATE SET CON_CREATESTAMP = excluded.CON_CREATESTAMP, "
        "CON_ROOM = excluded.CON_ROOM, CON_USERSIGN = excluded.CON_USERSIGN, CON_IP = excluded.CON_IP, "
        "CON_USERNAME = excluded.CON_USERNAME").arg(Columns);
    return db.execute(signInStatement,
               {row.clientIdent, row.createStamp, row.room, row.clientSign, row.address, row.userName, row.clientIdent})
        > 0;
}

void Connected::removeAddress(const QString& address)
{
    db.execute(QStringLiteral("DELETE FROM CONNECTED WHERE CON_IP = ?"), {address});
}

void Connected::removeClientAt(const QString& address, const QString& clientIdent)
{
    db.execute(QStringLiteral("DELETE FROM CONNECTED WHERE CON_IP = ? AND CON_LFDNR = ?"), {address, clientIdent});
}

void Connected::clear()
{
    db.execute(QStringLiteral("DELETE FROM CONNECTED"));
}

std::vector<ConnectedRow> Connected::all()
{
    QSqlQuery query = db.query(QStringLiteral("SELECT %1 FROM CONNECTED ORDER BY CON_USERSIGN").arg(Columns));
    std::vector<ConnectedRow> rows;
    while (query.next())
        rows.push_back(rowOf(query));
    return rows;
}

std::optional<ConnectedRow> Connected::atAddress(const QString& address)
{
    QSqlQuery query = db.query(QStringLiteral("SELECT %1 FROM CONNECTED WHERE CON_IP = ?").arg(Columns), {address});
    if (!query.next())
        return std::nullopt;
    return rowOf(query);
}

std::optional<ConnectedRow> Connected::ofClient(const QString& clientIdent)
{
    QSqlQuery query = db.query(QStringLiteral("SELECT %1 FROM CONNECTED WHERE CON_LFDNR = ?").arg(Columns), {clientIdent});
    if (!query.next())
        return std::nullopt;
    return rowOf(query);
}

bool Connected::hasAddress(const QString& address)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM CONNECTED WHERE CON_IP = ?"), {address}).toInt() > 0;
}

QStringList Connected::addresses()
{
    return firstColumn(db.query(QStringLiteral("SELECT CON_IP FROM CONNECTED")));
}

QStringList Connected::addressesOf(const QString& clientIdent)
{
    return firstColumn(db.query(QStringLiteral("SELECT CON_IP FROM CONNECTED WHERE CON_LFDNR = ?"), {clientIdent}));
}

QString Connected::clientWithSign(const QString& room, const QString& clientSign)
{
    return Database::text(db.scalar(
        QStringLiteral("SELECT CON_LFDNR FROM CONNECTED WHERE CON_ROOM = ? AND CON_USERSIGN = ?"), {room, clientSign}));
}

} // namespace varnel::master::db
