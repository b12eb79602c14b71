#include "master/core/db/Profiles.h"

#include <QSqlQuery>


namespace varnel::master::db {

QStringList Profiles::names()
{
    QSqlQuery query = db.query(QStringLiteral("SELECT ROL_SIGN1 FROM ROULES ORDER BY ROL_SIGN1"));
    QStringList names;
    while (query.next())
        names << Database::text(query.value(0)).trimmed();
    return names;
}

QString Profiles::identOf(const QString& name)
{
    return Database::text(db.scalar(QStringLiteral("SELECT ROL_IDENT FROM ROULES WHERE ROL_SIGN1 = ?"), {name}))
        .trimmed();
}

std::vector<ProfileRow> Profiles::visibleTo(const QString& userIdent)
{
    QSqlQuery query = db.query(QStringLiteral("SELECT ROL_IDENT, ROL_SIGN1 FROM ROULES WHERE ROL_USERID = ? OR "
                                              "ROL_PUBLIC = ? ORDER BY ROL_SIGN1"),
        {userIdent, true});
    std::vector<ProfileRow> rows;
    while (query.next())
        rows.push_back({Database::text(query.value(0)), Database::text(query.value(1))});
    return rows;
}

QString Profiles::roomOf(const QString& profileIdent)
{
    return Database::text(db.scalar(QStringLiteral("SELECT ROL_INDEX_GROUP FROM ROULES WHERE ROL_IDENT = ?"), {profileIdent}))
        .trimmed();
}

std::vector<ProfileProgramRow> Profiles::programsOf(const QString& profileIdent)
{
    QSqlQuery query = db.query(
        QStringLiteral("SELECT MAP_IDENT, MAP_LINK, MAP_ICON FROM MENUAPP WHERE MAP_INDEX_ROLE = ?"), {profileIdent});
    std::vector<ProfileProgramRow> rows;
    while (query.next())
        rows.push_back({Database::text(query.value(0)), Database::text(query.value(1)), query.value(2).toByteArray()});
    return rows;
}

} // namespace varnel::master::db
