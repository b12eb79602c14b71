#include "master/core/db/Rooms.h"

#include <QSqlQuery>

namespace varnel::master::db {

namespace {

RoomRow roomOf(const QSqlQuery& query)
{
    return {Database::text(query.value(0)), Database::text(query.value(1)), Database::text(query.value(2))};
}

} // namespace

QString Rooms::listStatement()
{
    return QStringLiteral("SELECT ROM_LFDNR, ROM_SIGN, ROM_FILE FROM ROOMS ORDER BY ROM_SIGN");
}

QSqlQuery Rooms::list()
{
    return db.query(listStatement());
}

std::vector<RoomRow> Rooms::all()
{
    QSqlQuery query = list();
    std::vector<RoomRow> rows;
    while (query.next())
        rows.push_back(roomOf(query));
    return rows;
}

QStringList Rooms::knownNames()
{
    QSqlQuery query = db.query(QStringLiteral("SELECT ROM_SIGN FROM ROOMS UNION SELECT TRE_ROOM FROM PRGTREE "
                                              "UNION SELECT RGC_ROOM FROM REGCLIENTS"));
    QStringList names;
    while (query.next()) {
        const QString name = Database::text(query.value(0)).trimmed();
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

std::optional<RoomRow> Rooms::find(const QString& ident)
{
    QSqlQuery query = db.query(QStringLiteral("SELECT ROM_LFDNR, ROM_SIGN, ROM_FILE FROM ROOMS WHERE ROM_LFDNR = ?"), {ident});
    if (!query.next())
        return std::nullopt;
    return roomOf(query);
}

void Rooms::insert(const RoomRow& row)
{
    db.execute(QStringLiteral("INSERT INTO ROOMS (ROM_LFDNR, ROM_SIGN, ROM_FILE) VALUES (?, ?, ?)"),
        {row.ident, row.sign, row.file});
}

void Rooms::rename(const QString& ident, const QString& sign)
{
    db.execute(QStringLiteral("UPDATE ROOMS SET ROM_SIGN = ? WHERE ROM_LFDNR = ?"), {sign, ident});
}

void Rooms::remove(const QString& ident)
{
    db.execute(QStringLiteral("DELETE FROM ROOMS WHERE ROM_LFDNR = ?"), {ident});
}

std::optional<QString> Rooms::planFile(const QString& roomIdent, const QString& classIdent)
{
    const QVariant file = db.scalar(
        QStringLiteral("SELECT SPL_FILE FROM SITTINGPLAN WHERE SPL_INDEX_ROOM = ? AND SPL_INDEX_CLASS = ?"),
        {roomIdent, classIdent});
    if (!file.isValid())
        return std::nullopt;
    return Database::text(file);
}

void Rooms::insertPlan(const QString& ident, const QString& roomIdent, const QString& classIdent)
{
    db.execute(QStringLiteral("INSERT INTO SITTINGPLAN (SPL_LFDNR, SPL_INDEX_ROOM, SPL_INDEX_CLASS, SPL_FILE) "
                              "VALUES (?, ?, ?, ?)"),
        {ident, roomIdent, classIdent, ident});
}

} // namespace varnel::master::db
