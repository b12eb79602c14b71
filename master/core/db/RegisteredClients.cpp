#include "master/core/db/RegisteredClients.h"

#include <QSqlQuery>

namespace varnel::master::db {

namespace {

std::vector<RegisteredClientRow> rowsOf(QSqlQuery query)
{
    std::vector<RegisteredClientRow> rows;
    while (query.next())
        rows.push_back({Database::text(query.value(0)), Database::text(query.value(1)),
            Database::text(query.value(2))});
    return rows;
}

} // namespace

bool RegisteredClients::isRegistered(const QString& clientIdent)
{
    return !clientIdent.isEmpty()
        && db.scalar(QStringLiteral("SELECT COUNT(*) FROM REGCLIENTS WHERE RGC_IDENT = ?"), {clientIdent}).toInt() > 0;
}

std::optional<QString> RegisteredClients::signOf(const QString& clientIdent)
{
    if (clientIdent.isEmpty())
        return std::nullopt;
    QSqlQuery query = db.query(QStringLiteral("SELECT RGC_SIGN FROM REGCLIENTS WHERE RGC_IDENT = ?"), {clientIdent});
    if (!query.next())
        return std::nullopt;
    return Database::text(query.value(0));
}

std::optional<RegisteredClientRow> RegisteredClients::rowOf(const QString& clientIdent)
{
    if (clientIdent.isEmpty())
        return std::nullopt;
    std::vector<RegisteredClientRow> rows =
        rowsOf(db.query(QStringLiteral("SELECT RGC_IDENT, RGC_SIGN, RGC_ROOM FROM REGCLIENTS WHERE RGC_IDENT = ?"),
            {clientIdent}));
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

bool RegisteredClients::record(const RegisteredClientRow& row, const QString& stamp)
{
    const bool isNew = !isRegistered(row.clientIdent);
    if (isNew)
        db.execute(QStringLiteral("INSERT INTO REGCLIENTS (RGC_LFDNR, RGC_IDENT, RGC_CREATESTAMP, RGC_CHANGESTAMP, "
                                  "RGC_ROOM, RGC_SIGN) VALUES (?, ?, ?, ?, ?, ?)"),
            {row.clientIdent, row.clientIdent, stamp, stamp, row.room, row.clientSign});
    else
        db.execute(QStringLiteral("UPDATE REGCLIENTS SET RGC_CHANGESTAMP = ?, RGC_ROOM = ?, RGC_SIGN = ? "
                                  "WHERE RGC_LFDNR = ?"),
            {stamp, row.room, row.clientSign, row.clientIdent});
    return isNew;
}

std::vector<RegisteredClientRow> RegisteredClients::ofProfile(const QString& profileIdent)
{
    return rowsOf(db.query(QStringLiteral("SELECT REGCLIENTS.RGC_IDENT, REGCLIENTS.RGC_SIGN, REGCLIENTS.RGC_ROOM "
                                          "FROM GROUPCLIENTS JOIN REGCLIENTS ON REGCLIENTS.RGC_IDENT = "
                                          "GROUPCLIENTS.GRC_INDEX_CLIENT WHERE GROUPCLIENTS.GRC_INDEX_GROUP = ? "
                                          "ORDER BY REGCLIENTS.RGC_SIGN"),
        {profileIdent}));
}

std::vector<RegisteredClientRow> RegisteredClients::withoutProfile()
{
    return rowsOf(db.query(QStringLiteral("SELECT RGC_IDENT, RGC_SIGN, RGC_ROOM FROM REGCLIENTS WHERE NOT EXISTS "
                                          "(SELECT 1 FROM GROUPCLIENTS WHERE GROUPCLIENTS.GRC_INDEX_CLIENT = "
                                          "REGCLIENTS.RGC_IDENT) ORDER BY RGC_SIGN")));
}

std::vector<RegisteredClientRow> RegisteredClients::all()
{
    return rowsOf(db.query(QStringLiteral("SELECT RGC_IDENT, RGC_SIGN, RGC_ROOM FROM REGCLIENTS ORDER BY RGC_ROOM, RGC_SIGN")));
}

QStringList RegisteredClients::rooms()
{
    QSqlQuery query = db.query(QStringLiteral("SELECT DISTINCT RGC_ROOM FROM REGCLIENTS ORDER BY RGC_ROOM"));
    QStringList rooms;
    while (query.next())
        rooms << Database::text(query.value(0));
    return rooms;
}

std::vector<RegisteredClientRow> RegisteredClients::inRoom(const QString& room)
{
    return rowsOf(db.query(
        QStringLiteral("SELECT RGC_IDENT, RGC_SIGN, RGC_ROOM FROM REGCLIENTS WHERE RGC_ROOM = ? ORDER BY RGC_SIGN"),
        {room}));
}

std::optional<QString> RegisteredClients::otherClientNamed(const QString& clientSign, const QString& clientIdent)
{
    // Compared here, not in SQL: both engines then agree on the case of every letter.
    QSqlQuery query = db.query(QStringLiteral("SELECT RGC_IDENT, RGC_SIGN FROM REGCLIENTS"));
    while (query.next())
        if (sameName(Database::text(query.value(1)), clientSign) && Database::text(query.value(0)) != clientIdent)
            return Database::text(query.value(0));
    return std::nullopt;
}

bool RegisteredClients::sameName(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

QString RegisteredClients::lastAddressOf(const QString& clientIdent)
{
    return Database::text(
        db.scalar(QStringLiteral("SELECT RGC_LASTIP FROM REGCLIENTS WHERE RGC_IDENT = ?"), {clientIdent}));
}

void RegisteredClients::setLastAddress(const QString& clientIdent, const QString& address)
{
    db.execute(QStringLiteral("UPDATE REGCLIENTS SET RGC_LASTIP = ? WHERE RGC_IDENT = ? "
                              "AND (RGC_LASTIP IS NULL OR RGC_LASTIP <> ?)"),
        {address, clientIdent, address});
}

QString RegisteredClients::listStatement()
{
    return QStringLiteral("SELECT RGC_LFDNR, RGC_IDENT, RGC_CREATESTAMP, RGC_CHANGESTAMP, RGC_ROOM, RGC_SIGN "
                          "FROM REGCLIENTS ORDER BY RGC_ROOM, RGC_SIGN");
}

QSqlQuery RegisteredClients::list()
{
    // The grid reads every row at once: no cache of the rows is needed.
    return db.query(listStatement(), {}, true);
}

} // namespace varnel::master::db
