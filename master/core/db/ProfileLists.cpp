#include "master/core/db/ProfileLists.h"

#include "master/core/db/Stamps.h"

namespace varnel::master::db {

QSqlQuery ProfileLists::members(const QString& profileIdent)
{
    return db.query(MembersStatement, {profileIdent});
}

QSet<QString> ProfileLists::texts(const QString& sql, const QString& value)
{
    QSet<QString> found;
    QSqlQuery query = db.query(sql, {value});
    while (query.next())
        found.insert(Database::text(query.value(0)).trimmed());
    return found;
}

QSet<QString> ProfileLists::memberClients(const QString& profileIdent)
{
    return texts(QStringLiteral("SELECT GRC_INDEX_CLIENT FROM GROUPCLIENTS WHERE GRC_INDEX_GROUP = ?"), profileIdent);
}

void ProfileLists::removeMember(const QString& profileIdent, const QString& clientIdent)
{
    db.execute(QStringLiteral("DELETE FROM GROUPCLIENTS WHERE GRC_INDEX_CLIENT = ? AND GRC_INDEX_GROUP = ?"),
        {clientIdent, profileIdent});
}

void ProfileLists::replaceMembers(const QString& profileIdent, const QStringList& clientIdents, const QString& writerIdent)
{
    Transaction transaction(db);
    db.execute(QStringLiteral("DELETE FROM GROUPCLIENTS WHERE GRC_INDEX_GROUP = ?"), {profileIdent});
    for (const QString& client : clientIdents) {
        const QString ident = makeIdent();
        db.execute(QStringLiteral("INSERT INTO GROUPCLIENTS (GRC_LFDNR, GRC_IDENT, GRC_USERID, GRC_CREATESTAMP, "
                                  "GRC_CHANGESTAMP, GRC_INDEX_GROUP, GRC_INDEX_CLIENT) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {ident, ident, writerIdent, currentStamp(), currentStamp(), profileIdent, client});
    }
    transaction.commit();
}

QSet<QString> ProfileLists::chosenTreeNodes(const QString& profileIdent)
{
    return texts(QStringLiteral("SELECT MAP_INDEX_TREE FROM MENUAPP WHERE MAP_INDEX_ROLE = ?"), profileIdent);
}

void ProfileLists::removeProgram(const QString& programIdent)
{
    db.execute(QStringLiteral("DELETE FROM MENUAPP WHERE MAP_IDENT = ?"), {programIdent});
}

void ProfileLists::replacePrograms(
    const QString& profileIdent, const std::vector<ProfileMenuProgram>& programs, const QString& writerIdent)
{
    Transaction transaction(db);
    db.execute(QStringLiteral("DELETE FROM MENUAPP WHERE MAP_INDEX_ROLE = ?"), {profileIdent});
    for (const ProfileMenuProgram& program : programs) {
        const QString ident = makeIdent();
        db.execute(QStringLiteral("INSERT INTO MENUAPP (MAP_LFDNR, MAP_IDENT, MAP_USERID, MAP_CREATESTAMP, "
                                  "MAP_CHANGESTAMP, MAP_INDEX_ROLE, MAP_INDEX_TREE, MAP_ICON, MAP_LINK) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {ident, ident, writerIdent, currentStamp(), currentStamp(), profileIdent, program.treeNode,
                program.icon.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(program.icon),
                program.link});
    }
    transaction.commit();
}

} // namespace varnel::master::db
