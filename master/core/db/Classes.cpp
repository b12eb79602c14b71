#include "master/core/db/Classes.h"

#include <QSqlQuery>

namespace varnel::master::db {

namespace {

std::vector<ClassRow> classesOf(QSqlQuery query)
{
    std::vector<ClassRow> rows;
    while (query.next())
        rows.push_back({Database::text(query.value(0)), Database::text(query.value(1))});
    return rows;
}

PupilRow pupilOf(const QSqlQuery& query)
{
    return {Database::text(query.value(0)), Database::text(query.value(1)), Database::text(query.value(2)),
        Database::text(query.value(3))};
}

const QString PupilColumns = QStringLiteral("STD_LFDNR, STD_FIRSTNAME, STD_LASTNAME, STD_INDEX_CLASS");

} // namespace

QString Classes::listStatement()
{
    return QStringLiteral("SELECT LCS_LFDNR, LCS_SIGN FROM CLASSES ORDER BY LCS_LFDNR");
}

QSqlQuery Classes::list()
{
    return db.query(listStatement());
}

std::vector<ClassRow> Classes::byName(const QString& except)
{
    if (except.isEmpty())
        return classesOf(db.query(QStringLiteral("SELECT LCS_LFDNR, LCS_SIGN FROM CLASSES ORDER BY LCS_SIGN")));
    return classesOf(db.query(
        QStringLiteral("SELECT LCS_LFDNR, LCS_SIGN FROM CLASSES WHERE LCS_LFDNR <> ? ORDER BY LCS_SIGN"), {except}));
}

std::optional<ClassRow> Classes::find(const QString& ident)
{
    const auto rows = classesOf(db.query(QStringLiteral("SELECT LCS_LFDNR, LCS_SIGN FROM CLASSES WHERE LCS_LFDNR = ?"), {ident}));
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

void Classes::insert(const ClassRow& row)
{
    db.execute(QStringLiteral("INSERT INTO CLASSES (LCS_LFDNR, LCS_SIGN) VALUES (?, ?)"), {row.ident, row.sign});
}

void Classes::rename(const QString& ident, const QString& sign)
{
    db.execute(QStringLiteral("UPDATE CLASSES SET LCS_SIGN = ? WHERE LCS_LFDNR = ?"), {sign, ident});
}

void Classes::remove(const QString& ident)
{
    db.execute(QStringLiteral("DELETE FROM CLASSES WHERE LCS_LFDNR = ?"), {ident});
}

QString Classes::pupilListStatement()
{
    return QStringLiteral("SELECT STD_LFDNR, STD_FIRSTNAME, STD_LASTNAME, STD_DATE, STD_INDEX_CLASS FROM STUDENTS "
                          "WHERE STD_INDEX_CLASS = ? ORDER BY STD_LFDNR");
}

QSqlQuery Classes::pupilList(const QString& classIdent)
{
    return db.query(pupilListStatement(), {classIdent});
}

std::vector<PupilRow> Classes::pupilsByName(const QString& classIdent)
{
    QSqlQuery query = db.query(QStringLiteral("SELECT %1 FROM STUDENTS WHERE STD_INDEX_CLASS = ? "
                                              "ORDER BY STD_FIRSTNAME, STD_LASTNAME")
                                   .arg(PupilColumns),
        {classIdent});
    std::vector<PupilRow> rows;
    while (query.next())
        rows.push_back(pupilOf(query));
    return rows;
}

std::optional<PupilRow> Classes::findPupil(const QString& ident)
{
    QSqlQuery query = db.query(QStringLiteral("SELECT %1 FROM STUDENTS WHERE STD_LFDNR = ?").arg(PupilColumns), {ident});
    if (!query.next())
        return std::nullopt;
    return pupilOf(query);
}

void Classes::insertPupil(const PupilRow& row, const QDate& day)
{
    db.execute(QStringLiteral("INSERT INTO STUDENTS (STD_LFDNR, STD_FIRSTNAME, STD_LASTNAME, STD_DATE, "
                              "STD_INDEX_CLASS, STD_TEXT) VALUES (?, ?, ?, ?, ?, ?)"),
        {row.ident, row.name, row.vorname, day, row.classIdent, QStringLiteral(" ")});
}

void Classes::updatePupil(const PupilRow& row)
{
    db.execute(QStringLiteral("UPDATE STUDENTS SET STD_FIRSTNAME = ?, STD_LASTNAME = ?, STD_INDEX_CLASS = ? "
                              "WHERE STD_LFDNR = ?"),
        {row.name, row.vorname, row.classIdent, row.ident});
}

void Classes::removePupil(const QString& ident)
{
    db.execute(QStringLiteral("DELETE FROM STUDENTS WHERE STD_LFDNR = ?"), {ident});
}

void Classes::removeClass(const QString& ident, const std::optional<QString>& moveTo)
{
    Transaction transaction(db);
    if (moveTo)
        db.execute(QStringLiteral("UPDATE STUDENTS SET STD_INDEX_CLASS = ? WHERE STD_INDEX_CLASS = ?"), {*moveTo, ident});
    else
        db.execute(QStringLiteral("DELETE FROM STUDENTS WHERE STD_INDEX_CLASS = ?"), {ident});
    remove(ident);
    transaction.commit();
}

} // namespace varnel::master::db
