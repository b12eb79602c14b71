#include "master/core/admin/TGroupUsersLogic.h"

#include "master/core/TMainObject.h"
#include "master/core/db/ProfileLists.h"
#include "master/core/db/RegisteredClients.h"

#include <QStringList>

namespace varnel::master::admin {

void TGroupUsersLogic::open(const QString& profileIdent)
{
    profile = profileIdent;
    list.clear();
    try {
        const QSet<QString> members = db::ProfileLists(main.Connection()).memberClients(profile);
        for (const db::RegisteredClientRow& client : db::RegisteredClients(main.Connection()).all()) {
            const QString ident = client.clientIdent.trimmed();
            list.push_back({members.contains(ident), client.room.trimmed(), client.clientSign.trimmed(), ident});
        }
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
    }
}

void TGroupUsersLogic::setAssigned(int row, bool on)
{
    if (row >= 0 && row < int(list.size()))
        list[std::size_t(row)].assigned = on;
}

bool TGroupUsersLogic::Save()
{
    QStringList chosen;
    for (const Row& row : list)
        if (row.assigned)
            chosen << row.clientIdent;
    try {
        db::ProfileLists(main.Connection()).replaceMembers(profile, chosen, main.SessionIdent());
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return false;
    }
    return true;
}

} // namespace varnel::master::admin
