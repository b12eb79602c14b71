#include "master/core/db/TGroups.h"

#include "master/core/Logging.h"
namespace varnel::master::db {

bool TGroups::Load(const QString& ident)
{
    return Load(access.database(), ident, Group);
}

bool TGroups::Load(Database& database, const QString& ident, TGroup& into)
{
    try {
        QSqlQuery q = database.query(
            QStringLiteral("SELECT GRP_LFDNR, GRP_IDENT, GRP_USERID, GRP_CREATESTAMP, GRP_CHANGESTAMP, GRP_ROOM, "
                           "GRP_SIGN1, GRP_SIGN2, GRP_PUBLIC, GRP_MODIFY FROM GROUPS WHERE GRP_IDENT = ?"),
            {ident});
        if (!q.next() || Database::text(q.value(1)) != Database::text(ident))
            return false;
        TGroup row;
        QString* texts[] = {&row.GRP_LFDNR, &row.GRP_IDENT, &row.GRP_USERID, &row.GRP_CREATESTAMP,
            &row.GRP_CHANGESTAMP, &row.GRP_ROOM, &row.GRP_SIGN1, &row.GRP_SIGN2};
        for (int i = 0; i < 8; ++i)
            *texts[i] = Database::text(q.value(i));
        row.GRP_PUBLIC = q.value(8).toBool();
        row.GRP_MODIFY = q.value(9).toBool();
        into = row;
        return true;
    } catch (const DatabaseError& error) {
        qCWarning(masterLog) << Q_FUNC_INFO << error.what();
        return false;
    }
}

} // namespace varnel::master::db
