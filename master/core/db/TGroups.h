#pragma once
// The holder of one GROUPS row. Nothing in the system writes GROUPS; profiles look their group up here.
#include "master/core/db/DataAccess.h"
#include "master/core/db/Records.h"

namespace varnel::master::db {

class TGroups {
public:
    explicit TGroups(DataAccess& access) : access(access) {}

    TGroup Group;

    // Copies the row whose GRP_IDENT is `ident` into the record; false (record unchanged) without one.
    bool Load(const QString& ident);
    // The same lookup into any record; used by the profile holder.
    static bool Load(Database& database, const QString& ident, TGroup& into);

private:
    DataAccess& access;
};

} // namespace varnel::master::db
