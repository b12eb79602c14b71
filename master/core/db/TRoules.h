#pragma once
// The holder of one restriction profile (a ROULES row): load, add, change with history, and delete
// together with its members and programs. NewDialog and EditDialog ask for the profile editor
// (dialogRequested; the window area that has the editor opens it), and the editor's end is told
// back through DialogClosed, so whoever lists profiles reads them again.
#include "master/core/db/DataAccess.h"
#include "master/core/db/Records.h"

#include "common/RestrictionFlags.h"

#include <QObject>
#include <functional>

namespace varnel::master::db {

class TRoules : public QObject {
    Q_OBJECT

public:
    // `writerIdent` gives the signed-in teacher's ident, written as the writer of a row.
    TRoules(DataAccess& access, std::function<QString()> writerIdent, QObject* parent = nullptr);

    TRoule Roule;

    // Copies the row whose ROL_IDENT is `ident` into the record, and its group when one exists.
    bool Load(const QString& ident);
    // Inserts the record as a new profile and loads it back; the new ident goes to `newIdent`.
    bool Add(QString* newIdent = nullptr);
    bool Alter();
    // Deletes the profile (after the teacher confirms), then its members and its programs, each
    // with history copies. The result of the profile's own deletion.
    bool Delete(const QString& ident);

    // The profile editor for a new profile (mode 1), or for the profile `ident`, loaded into the
    // record first (mode 2; false when it cannot be loaded).
    void NewDialog();
    bool EditDialog(const QString& ident);
    // The editor for `ident` (the profile it stored last, or empty) has closed; `changed` when it
    // closed with OK after a passing save check.
    void DialogClosed(const QString& ident, bool changed);

    // ROL_SIGN2 for the record: 25 '0' with the four switches kept there at characters 0 to 3.
    QString sign2() const;
    // A profile's switches as `RestrictionFlags` (22 characters): positions 0 to 14 and 17 to 21;
    // starting a program (15) and shutting down (16) are no switches of a profile.
    static RestrictionFlags SwitchFlags(const TRoule& roule);

signals:
    void dialogRequested(int mode, const QString& ident);
    void dialogClosed(const QString& ident, bool changed);

private:
    QVariantList switchValues() const;

    DataAccess& access;
    std::function<QString()> writer;
};

} // namespace varnel::master::db
