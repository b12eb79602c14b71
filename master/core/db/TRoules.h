#pragma once
// The holder of one restriction profile (a ROULES row): load, add, change with history, and delete
// together with its members and programs.
#include "master/core/db/DataAccess.h"
#include "master/core/db/Records.h"

#include "common/RestrictionFlags.h"

#include <functional>

namespace varnel::master::db {

class TRoules {
public:
    // `writerIdent` gives the signed-in teacher's ident, written as the writer of a row.
    TRoules(DataAccess& access, std::function<QString()> writerIdent);

    TRoule Roule;

    // Copies the row whose ROL_IDENT is `ident` into the record, and its group when one exists.
    bool Load(const QString& ident);
    // Inserts the record as a new profile and loads it back; the new ident goes to `newIdent`.
    bool Add(QString* newIdent = nullptr);
    bool Alter();
    // Deletes the profile (after the teacher confirms), then its members and its programs, each
    // with history copies. The result of the profile's own deletion.
    bool Delete(const QString& ident);

    // ROL_SIGN2 for the record: 25 '0' with the four switches kept there at characters 0 to 3.
    QString sign2() const;
    // A profile's switches as `RestrictionFlags` (22 characters): positions 0 to 14 and 17 to 21;
    // starting a program (15) and shutting down (16) are no switches of a profile.
    static RestrictionFlags SwitchFlags(const TRoule& roule);

private:
    QVariantList switchValues() const;

    DataAccess& access;
    std::function<QString()> writer;
};

} // namespace varnel::master::db
