#include "master/core/db/Connected.h"

#include <QHash>
#include <QSqlQuery>

namespace varnel::master::db {

namespace {

const QString Columns = QStringLiteral("CON_LFDNR, CON_CREATESTAMP, CON_ROOM, CON_USERSIGN, CON_IP, CON_USERNAME");

// A sign-in replaces the client's earlier row.
const QString ReplaceEarlierRow = QStringLiteral(
    "ON CONFLICT (CON_LFDNR) DO UPDATE SET CON_CREATESTAMP = excluded.CON_CREATESTAMP, "
    "CON_ROOM = excluded.CON_ROOM, CON_USERSIGN = excluded.CON_USERSIGN, CON_IP = excluded.CON_IP, "
    "CON_USERNAME = excluded.CON_USERNAME");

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
    // One statement, so a sign-in costs one round trip: the registration check (ident and name
    // together), and the PC's row replaced whatever a crash or a lost LOGOUT left.
    static const QString signInStatement =
        QStringLiteral("INSERT INTO CONNECTED (%1) SELECT ?, ?, ?, ?, ?, ? "
                       "WHERE EXISTS (SELECT 1 FROM REGCLIENTS WHERE RGC_IDENT = ? AND RGC_SIGN = ?) %2")
            .arg(Columns, ReplaceEarlierRow);
    return db.execute(signInStatement,
               {row.clientIdent, row.createStamp, row.room, row.clientSign, row.address, row.userName, row.clientIdent,
                   row.clientSign})
        > 0;
}

QSet<QString> Connected::signIn(const std::vector<ConnectedRow>& rows)
{
    // A client twice in one batch: its last row is the one that stays, as when written one by one
    // (and PostgreSQL refuses to replace a row twice in one statement).
    QHash<QString, std::size_t> lastRowOf;
    for (std::size_t i = 0; i < rows.size(); ++i)
        lastRowOf.insert(rows[i].clientIdent, i);
    std::vector<QStringList> batch;
    batch.reserve(static_cast<std::size_t>(lastRowOf.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ConnectedRow& row = rows[i];
        if (lastRowOf.value(row.clientIdent) == i)
            batch.push_back({row.clientIdent, row.createStamp, row.room, row.clientSign, row.address, row.userName});
    }
    const auto sent = [](int n) { return Database::batchColumn(QStringLiteral("sent"), n); };
    const QString statement = QStringLiteral("INSERT INTO CONNECTED (%1) SELECT %2, %3, %4, %5, %6, %7 FROM %8 "
                                             "WHERE EXISTS (SELECT 1 FROM REGCLIENTS WHERE RGC_IDENT = %2 AND RGC_SIGN = %5) %9 "
                                             "RETURNING CON_LFDNR")
                                  .arg(Columns, sent(0), sent(1), sent(2), sent(3), sent(4), sent(5),
                                      db.batchRows(QStringLiteral("sent")), ReplaceEarlierRow);
    QSet<QString> written;
    db.forEachRow(statement, {Database::batchValue(batch)},
        [&](const QSqlQuery& q) { written.insert(Database::text(q.value(0))); });
    return written;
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
