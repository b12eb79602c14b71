#include "master/core/db/ProgramTrees.h"

#include "master/core/db/Stamps.h"

#include <QSqlQuery>

namespace varnel::master::db {

QStringList ProgramTrees::rooms()
{
    QSqlQuery query = db.query(QStringLiteral("SELECT DISTINCT TRE_ROOM FROM PRGTREE ORDER BY TRE_ROOM"));
    QStringList rooms;
    while (query.next()) {
        const QString room = Database::text(query.value(0)).trimmed();
        if (!room.isEmpty())
            rooms << room;
    }
    return rooms;
}

std::vector<ProgramTreeRoom> ProgramTrees::roomBox()
{
    QSqlQuery query = db.query(QStringLiteral("SELECT DISTINCT TRE_ROOM, TRE_IDENT FROM PRGTREE ORDER BY TRE_ROOM"));
    std::vector<ProgramTreeRoom> rooms;
    while (query.next())
        rooms.push_back({Database::text(query.value(0)).trimmed(), Database::text(query.value(1)).trimmed()});
    return rooms;
}

void ProgramTrees::replace(const QString& room, const QByteArray& tree, const QString& writerIdent)
{
    Transaction transaction(db);
    db.execute(QStringLiteral("DELETE FROM PRGTREE WHERE TRE_ROOM = ?"), {room});
    const QString stamp = currentStamp();
    db.execute(QStringLiteral("INSERT INTO PRGTREE (TRE_LFDNR, TRE_IDENT, TRE_USERID, TRE_CREATESTAMP, "
                              "TRE_CHANGESTAMP, TRE_ROOM, TRE_TREE) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {makeIdent(), makeIdent(), writerIdent, stamp, stamp, room, tree});
    transaction.commit();
}

void ProgramTrees::remove(const QString& room)
{
    db.execute(QStringLiteral("DELETE FROM PRGTREE WHERE TRE_ROOM = ?"), {room});
    db.execute(QStringLiteral("DELETE FROM ICONS WHERE ICO_ROOM = ?"), {room});
}

} // namespace varnel::master::db
