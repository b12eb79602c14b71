#include "master/core/db/Distributions.h"

#include "master/core/db/RegisteredClients.h"
#include "master/core/db/Stamps.h"

#include <QSqlQuery>

namespace varnel::master::db {

// --- The distribution dialog.

namespace {

// The seven columns that follow the lesson's 22 in LESSONEXPLOR.
const QStringList& explorOwnColumns()
{
    static const QStringList columns{QStringLiteral("LES_ROOM_SIGN"), QStringLiteral("LES_ROOM_INDEX"),
        QStringLiteral("LES_CLASS_SIGN"), QStringLiteral("LES_CLASS_INDEX"), QStringLiteral("LES_DATE"),
        QStringLiteral("LES_STATUS"), QStringLiteral("LES_INDEX_LESSON")};
    return columns;
}

// What an edit writes: the stamp, the time, the switches, the start address, both flag texts, the
// room, the class and the date.
const QStringList& explorEditedColumns()
{
    static const QStringList columns{QStringLiteral("LES_CHANGESTAMP"), QStringLiteral("LES_TIME"),
        QStringLiteral("LES_AUTOSTOP"), QStringLiteral("LES_IS_INSTRUCTION"), QStringLiteral("LES_IS_TEMPLATE"),
        QStringLiteral("LES_IS_AUTOOPEN"), QStringLiteral("LES_IS_STARTMENU"), QStringLiteral("LES_IS_BROWSER"),
        QStringLiteral("LES_URL"), QStringLiteral("LES_RESTRICTION"), QStringLiteral("LES_BROWSER"),
        QStringLiteral("LES_IS_FREETEMPLATE"), QStringLiteral("LES_IS_RESTRICTION"), QStringLiteral("LES_ROOM_SIGN"),
        QStringLiteral("LES_ROOM_INDEX"), QStringLiteral("LES_CLASS_SIGN"), QStringLiteral("LES_CLASS_INDEX"),
        QStringLiteral("LES_DATE")};
    return columns;
}

QVariantList explorEditedValues(const DistributionRecord& d)
{
    const LessonRow& l = d.lesson;
    return {l.changeStamp, l.time, l.autoStop, l.isInstruction, l.isTemplate, l.isAutoOpen, l.isStartMenu,
        l.isBrowser, l.url, l.restriction, l.browser, l.isFreeTemplate, l.isRestriction, d.roomSign, d.roomIndex,
        d.classSign, d.classIndex, d.date};
}

// Runs one write of a save; a refusal says which step it was.
template <typename Write>
auto writeStep(DistributionWriteError::Step which, Write&& write)
{
    try {
        return write();
    } catch (const DistributionWriteError&) {
        throw;
    } catch (const DatabaseError& error) {
        throw DistributionWriteError(which, error);
    }
}

// A new pupil row of the distribution for one PC: not yet sent, no pupil's names.
void insertPupilRow(Database& db, const DistributionRecord& d, const QString& clientIdent)
{
    const QString blank = QStringLiteral(" ");
    db.execute(QStringLiteral("INSERT INTO LESSONEXPLORCLIENT (LEC_IDENT, LEC_INDEX_LESSON, LEC_INDEX_EXPLOR, "
                              "LEC_INDEX_ROOM, LEC_INDEX_CLASS, LEC_INDEX_STUDENT, LEC_INDEX_THEMETYPES, LEC_LESSON, "
                              "LEC_THEMETYPE, LEC_ROOM, LEC_CLASS, LEC_FIRSTNAME, LEC_LASTNAME, LEC_STATUS, "
                              "LEC_PROVIDE_DATE, LEC_RESULTFILE, LEC_CLIENTID) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {makeIdent(), d.lessonIdent, d.lesson.ident, d.roomIndex, d.classIndex, blank, d.lesson.themeTypeIdent,
            d.lesson.sign, blank, d.roomSign, d.classSign, blank, blank, 0, blank, blank, clientIdent});
}

} // namespace

std::optional<DistributionRecord> Distributions::record(const QString& ident)
{
    QSqlQuery q = db.query(QStringLiteral("SELECT %1, %2 FROM LESSONEXPLOR WHERE LES_IDENT = ?")
                               .arg(Lessons::lessonColumns().join(QStringLiteral(", ")),
                                   explorOwnColumns().join(QStringLiteral(", "))),
        {ident});
    if (!q.next())
        return std::nullopt;
    DistributionRecord d;
    d.lesson = Lessons::lessonRowOf(q);
    int i = int(Lessons::lessonColumns().size());
    d.roomSign = Database::text(q.value(i++));
    d.roomIndex = Database::text(q.value(i++));
    d.classSign = Database::text(q.value(i++));
    d.classIndex = Database::text(q.value(i++));
    d.date = q.value(i++).toDate();
    d.status = q.value(i++).toInt();
    d.lessonIdent = Database::text(q.value(i++));
    return d;
}

void Distributions::create(const DistributionRecord& d)
{
    using Step = DistributionWriteError::Step;
    Transaction transaction(db);
    writeStep(Step::Distribution, [&] {
        const QStringList columns = Lessons::lessonColumns() + explorOwnColumns();
        db.execute(QStringLiteral("INSERT INTO LESSONEXPLOR (%1) VALUES (%2)")
                       .arg(columns.join(QStringLiteral(", ")),
                           QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
            Lessons::lessonValues(d.lesson)
                + QVariantList{d.roomSign, d.roomIndex, d.classSign, d.classIndex, d.date, d.status, d.lessonIdent});
    });
    writeStep(Step::NewPupilRows, [&] {
        for (const RegisteredClientRow& pc : RegisteredClients(db).inRoom(d.roomIndex))
            insertPupilRow(db, d, pc.clientIdent);
    });
    writeStep(Step::Distribution, [&] { transaction.commit(); });
}

bool Distributions::change(const DistributionRecord& d)
{
    using Step = DistributionWriteError::Step;
    Transaction transaction(db);
    const int changed = writeStep(Step::Distribution, [&] {
        return db.execute(QStringLiteral("UPDATE LESSONEXPLOR SET %1 = ? WHERE LES_IDENT = ?")
                              .arg(explorEditedColumns().join(QStringLiteral(" = ?, "))),
            explorEditedValues(d) + QVariantList{d.lesson.ident});
    });
    if (changed == 0)
        return false;
    const std::vector<RegisteredClientRow> pcs = writeStep(Step::OldPupilRows, [&] {
        db.execute(QStringLiteral("DELETE FROM LESSONEXPLORCLIENT WHERE LEC_INDEX_EXPLOR = ? AND NOT EXISTS "
                                  "(SELECT 1 FROM REGCLIENTS WHERE RGC_ROOM = ? AND RGC_IDENT = LEC_CLIENTID)"),
            {d.lesson.ident, d.roomIndex});
        // The rows kept follow the distribution's room and class; the class name a pupil reported
        // with his confirmation stays.
        db.execute(QStringLiteral("UPDATE LESSONEXPLORCLIENT SET LEC_INDEX_ROOM = ?, LEC_ROOM = ?, "
                                  "LEC_INDEX_CLASS = ? WHERE LEC_INDEX_EXPLOR = ?"),
            {d.roomIndex, d.roomSign, d.classIndex, d.lesson.ident});
        db.execute(QStringLiteral("UPDATE LESSONEXPLORCLIENT SET LEC_CLASS = ? WHERE LEC_INDEX_EXPLOR = ? "
                                  "AND LEC_STATUS = 0"),
            {d.classSign, d.lesson.ident});
        return RegisteredClients(db).inRoom(d.roomIndex);
    });
    writeStep(Step::NewPupilRows, [&] {
        for (const RegisteredClientRow& pc : pcs)
            if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM LESSONEXPLORCLIENT WHERE LEC_INDEX_EXPLOR = ? "
                                         "AND LEC_CLIENTID = ?"),
                    {d.lesson.ident, pc.clientIdent}).toInt() == 0)
                insertPupilRow(db, d, pc.clientIdent);
    });
    writeStep(Step::Distribution, [&] { transaction.commit(); });
    return true;
}

// --- The lesson view.

namespace {

QDate dateOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    return QDate::fromString(Database::text(value).left(10), Qt::ISODate);
}

} // namespace

std::vector<ViewedDistribution> Distributions::distributionsOfLesson(const QString& lessonIdent)
{
    std::vector<ViewedDistribution> rows;
    db.forEachRow(QStringLiteral("SELECT LES_IDENT, LES_DATE, LES_ROOM_INDEX, LES_ROOM_SIGN, LES_CLASS_INDEX, "
                                 "LES_CLASS_SIGN, LES_CHANGESTAMP FROM LESSONEXPLOR WHERE LES_INDEX_LESSON = ? "
                                 "ORDER BY LES_DATE, LES_CHANGESTAMP"),
        {lessonIdent}, [&](const QSqlQuery& q) {
            rows.push_back({Database::text(q.value(0)), dateOf(q.value(1)), Database::text(q.value(1)),
                Database::text(q.value(2)), Database::text(q.value(3)), Database::text(q.value(4)),
                Database::text(q.value(5)), Database::text(q.value(6))});
        });
    return rows;
}

std::vector<ViewedPupilRow> Distributions::pupilRowsOf(const QString& distributionIdent)
{
    std::vector<ViewedPupilRow> rows;
    db.forEachRow(QStringLiteral("SELECT LEC_IDENT, RGC_SIGN, LEC_INDEX_ROOM, LEC_ROOM, LEC_INDEX_CLASS, LEC_CLASS, "
                                 "LEC_FIRSTNAME, LEC_LASTNAME, LEC_STATUS, LEC_RESULTFILE FROM LESSONEXPLORCLIENT "
                                 "JOIN REGCLIENTS ON RGC_IDENT = LEC_CLIENTID WHERE LEC_INDEX_EXPLOR = ? ORDER BY RGC_SIGN"),
        {distributionIdent}, [&](const QSqlQuery& q) {
            ViewedPupilRow row;
            row.ident = Database::text(q.value(0));
            row.clientSign = Database::text(q.value(1));
            row.roomIndex = Database::text(q.value(2));
            row.room = Database::text(q.value(3));
            row.classIndex = Database::text(q.value(4));
            row.className = Database::text(q.value(5));
            row.firstName = Database::text(q.value(6));
            row.lastName = Database::text(q.value(7));
            row.status = q.value(8).toInt();
            row.resultFile = Database::text(q.value(9));
            rows.push_back(std::move(row));
        });
    return rows;
}

void Distributions::recordPupilLine(const QString& rowIdent, const QString& distributionIdent,
    const QString& className, const QString& firstName, const QString& lastName, int status, const QString& stamp)
{
    db.execute(QStringLiteral("UPDATE LESSONEXPLORCLIENT SET LEC_CLASS = ?, LEC_FIRSTNAME = ?, LEC_LASTNAME = ?, "
                              "LEC_STATUS = ?, LEC_PROVIDE_DATE = ? WHERE LEC_IDENT = ? AND LEC_INDEX_EXPLOR = ?"),
        {className, firstName, lastName, status, stamp, rowIdent, distributionIdent});
}

void Distributions::recordResultFile(const QString& rowIdent, const QString& distributionIdent, const QString& fileName)
{
    db.execute(QStringLiteral("UPDATE LESSONEXPLORCLIENT SET LEC_RESULTFILE = ? WHERE LEC_IDENT = ? AND LEC_INDEX_EXPLOR = ?"),
        {fileName, rowIdent, distributionIdent});
}

// --- The results tools.

std::optional<Distributions::ResultsFolderNames> Distributions::resultsFolderOf(const QString& distributionIdent)
{
    QSqlQuery query = db.query(
        QStringLiteral("SELECT LES_SIGN, LES_CLASS_SIGN, LES_DATE FROM LESSONEXPLOR WHERE LES_IDENT = ?"),
        {distributionIdent});
    if (!query.next())
        return std::nullopt;
    return ResultsFolderNames{Database::text(query.value(0)), Database::text(query.value(1)), dateOf(query.value(2))};
}

std::optional<Distributions::PupilResult> Distributions::resultOf(const QString& pupilRowIdent, const QString& distributionIdent)
{
    QSqlQuery query = db.query(
        QStringLiteral("SELECT E.LES_SIGN, E.LES_CLASS_SIGN, E.LES_DATE, C.LEC_LESSON, C.LEC_FIRSTNAME, C.LEC_LASTNAME, "
                       "E.LES_TEMPLATE, (SELECT COUNT(*) FROM LESSONEXPLORCLIENT O WHERE O.LEC_INDEX_EXPLOR = "
                       "C.LEC_INDEX_EXPLOR AND O.LEC_IDENT <> C.LEC_IDENT AND O.LEC_FIRSTNAME = C.LEC_FIRSTNAME "
                       "AND O.LEC_LASTNAME = C.LEC_LASTNAME), C.LEC_RESULTFILE "
                       "FROM LESSONEXPLORCLIENT C JOIN LESSONEXPLOR E ON E.LES_IDENT = C.LEC_INDEX_EXPLOR "
                       "WHERE C.LEC_IDENT = ? AND C.LEC_INDEX_EXPLOR = ?"),
        {pupilRowIdent, distributionIdent});
    if (!query.next())
        return std::nullopt;
    PupilResult result;
    result.folder = {Database::text(query.value(0)), Database::text(query.value(1)), dateOf(query.value(2))};
    result.lesson = Database::text(query.value(3));
    result.firstName = Database::text(query.value(4));
    result.lastName = Database::text(query.value(5));
    result.worksheet = Database::text(query.value(6));
    result.sameNames = query.value(7).toInt() > 0;
    result.resultFile = Database::text(query.value(8));
    return result;
}

void Distributions::deleteDistribution(const QString& distributionIdent)
{
    Transaction transaction(db);
    db.execute(QStringLiteral("DELETE FROM LESSONEXPLORCLIENT WHERE LEC_INDEX_EXPLOR = ?"), {distributionIdent});
    db.execute(QStringLiteral("DELETE FROM LESSONEXPLOR WHERE LES_IDENT = ?"), {distributionIdent});
    transaction.commit();
}

} // namespace varnel::master::db
