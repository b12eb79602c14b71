#pragma once
// The school classes (CLASSES) and their pupils (STUDENTS): listed for the class list's two grids
// and the boxes and trees of the class, pupil and seat plan windows, written by the class and
// pupil editors, deleted (or the pupils moved) by the class delete dialog. A pupil's "Name" (the
// family name) is kept in STD_FIRSTNAME and the "Vorname" in STD_LASTNAME: the stored seat plans
// rely on that pairing. Every call throws DatabaseError; main thread only.
#include "master/core/db/Database.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace varnel::master::db {

// One CLASSES row.
struct ClassRow {
    QString ident; // LCS_LFDNR
    QString sign;  // LCS_SIGN: the class's name
};

// One STUDENTS row's own values.
struct PupilRow {
    QString ident;      // STD_LFDNR
    QString name;       // STD_FIRSTNAME: the pupil's "Name" (family name)
    QString vorname;    // STD_LASTNAME: the pupil's "Vorname" (given name)
    QString classIdent; // STD_INDEX_CLASS
};

class Classes {
public:
    explicit Classes(Database& database) : db(database) {}

    // Every class in the order of its ident, for the class list's grid; and the statement it runs.
    QSqlQuery list();
    static QString listStatement();
    // Every class by name, leaving out `except` when given.
    std::vector<ClassRow> byName(const QString& except = {});
    std::optional<ClassRow> find(const QString& ident);
    void insert(const ClassRow& row);
    void rename(const QString& ident, const QString& sign);
    void remove(const QString& ident);

    // The pupils of a class in the order of their idents, for the pupil grid; and its statement.
    QSqlQuery pupilList(const QString& classIdent);
    static QString pupilListStatement();
    // The pupils of a class by Name, then Vorname.
    std::vector<PupilRow> pupilsByName(const QString& classIdent);
    std::optional<PupilRow> findPupil(const QString& ident);
    // A new pupil entered on `day`; its last column gets a blank.
    void insertPupil(const PupilRow& row, const QDate& day);
    void updatePupil(const PupilRow& row);
    void removePupil(const QString& ident);
    // Deletes a class in one transaction, with its pupils, or moving them to `moveTo` first.
    void removeClass(const QString& ident, const std::optional<QString>& moveTo);

private:
    Database& db;
};

} // namespace varnel::master::db
