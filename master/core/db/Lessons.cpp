#include "master/core/db/Lessons.h"

#include "master/core/db/Stamps.h"

#include "common/LessonRecord.h"

#include <QSqlQuery>
#include <QStringList>

namespace varnel::master::db {

namespace {

std::vector<NamedRow> namedRows(QSqlQuery query)
{
    std::vector<NamedRow> rows;
    while (query.next())
        rows.push_back({Database::text(query.value(0)), Database::text(query.value(1))});
    return rows;
}

// Columns 3 to 22 of LESSONS, in table order, with the row's values for them.
const QStringList& changedColumns()
{
    static const QStringList columns{QStringLiteral("LES_CHANGESTAMP"), QStringLiteral("LES_SIGN"),
        QStringLiteral("LES_TIME"), QStringLiteral("LES_AUTOSTOP"), QStringLiteral("LES_IS_INSTRUCTION"),
        QStringLiteral("LES_IS_TEMPLATE"), QStringLiteral("LES_IS_AUTOOPEN"), QStringLiteral("LES_IS_STARTMENU"),
        QStringLiteral("LES_IS_BROWSER"), QStringLiteral("LES_INSTRUCTION"), QStringLiteral("LES_TEMPLATE"),
        QStringLiteral("LES_OPENPROG"), QStringLiteral("LES_URL"), QStringLiteral("LES_RESTRICTION"),
        QStringLiteral("LES_BROWSER"), QStringLiteral("LES_INDEX_THEMETYPES"), QStringLiteral("LES_OPENPROG_PATH"),
        QStringLiteral("LES_IS_FREETEMPLATE"), QStringLiteral("LES_FREETEMPLATE"), QStringLiteral("LES_IS_RESTRICTION")};
    return columns;
}

QVariantList changedValues(const LessonRow& r)
{
    return {r.changeStamp, r.sign, r.time, r.autoStop, r.isInstruction, r.isTemplate, r.isAutoOpen, r.isStartMenu,
        r.isBrowser, r.instruction, r.worksheet, r.openProg, r.url, r.restriction, r.browser, r.themeTypeIdent,
        r.openProgPath, r.isFreeTemplate, r.freeTemplate, r.isRestriction};
}

QString marks(qsizetype count)
{
    return QStringList(count, QStringLiteral("?")).join(QStringLiteral(", "));
}

} // namespace

std::vector<NamedRow> Lessons::subjectAreasOf(const QString& userIdent)
{
    return namedRows(db.query(
        QStringLiteral("SELECT THT_IDENT, THT_SIGN FROM THEMETYPES WHERE THT_INDEX_USER = ? ORDER BY THT_SIGN"),
        {userIdent}));
}

std::optional<NamedRow> Lessons::subjectArea(const QString& ident, const QString& userIdent)
{
    const auto rows = namedRows(db.query(
        QStringLiteral("SELECT THT_IDENT, THT_SIGN FROM THEMETYPES WHERE THT_IDENT = ? AND THT_INDEX_USER = ?"),
        {ident, userIdent}));
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

void Lessons::addSubjectArea(const QString& ident, const QString& userIdent, const QString& stamp, const QString& sign)
{
    db.execute(QStringLiteral("INSERT INTO THEMETYPES (THT_IDENT, THT_INDEX_USER, THT_CHANGESTAMP, THT_SIGN) "
                              "VALUES (?, ?, ?, ?)"),
        {ident, userIdent, stamp, sign});
}

void Lessons::changeSubjectArea(const QString& ident, const QString& stamp, const QString& sign)
{
    db.execute(QStringLiteral("UPDATE THEMETYPES SET THT_CHANGESTAMP = ?, THT_SIGN = ? WHERE THT_IDENT = ?"),
        {stamp, sign, ident});
}

void Lessons::deleteSubjectArea(const QString& ident)
{
    db.execute(QStringLiteral("DELETE FROM THEMETYPES WHERE THT_IDENT = ?"), {ident});
}

std::vector<NamedRow> Lessons::lessonsIn(const QString& subjectAreaIdent)
{
    return namedRows(db.query(
        QStringLiteral("SELECT LES_IDENT, LES_SIGN FROM LESSONS WHERE LES_INDEX_THEMETYPES = ? ORDER BY LES_SIGN"),
        {subjectAreaIdent}));
}

const QStringList& Lessons::lessonColumns()
{
    static const QStringList columns = QStringList{QStringLiteral("LES_IDENT"), QStringLiteral("LES_USERID")}
        + changedColumns();
    return columns;
}

LessonRow Lessons::lessonRowOf(const QSqlQuery& q)
{
    int i = 0;
    auto text = [&] { return Database::text(q.value(i++)); };
    auto flag = [&] { return q.value(i++).toBool(); };
    LessonRow r;
    r.ident = text();
    r.userId = text();
    r.changeStamp = text();
    r.sign = text();
    r.time = q.value(i++).toInt();
    r.autoStop = flag();
    r.isInstruction = flag();
    r.isTemplate = flag();
    r.isAutoOpen = flag();
    r.isStartMenu = flag();
    r.isBrowser = flag();
    r.instruction = text();
    r.worksheet = text();
    r.openProg = text();
    r.url = text();
    r.restriction = text();
    r.browser = text();
    r.themeTypeIdent = text();
    r.openProgPath = text();
    r.isFreeTemplate = flag();
    r.freeTemplate = text();
    r.isRestriction = flag();
    return r;
}

QVariantList Lessons::lessonValues(const LessonRow& row)
{
    return QVariantList{row.ident, row.userId} + changedValues(row);
}

std::optional<LessonRow> Lessons::lesson(const QString& ident)
{
    QSqlQuery q = db.query(
        QStringLiteral("SELECT %1 FROM LESSONS WHERE LES_IDENT = ?").arg(lessonColumns().join(QStringLiteral(", "))),
        {ident});
    if (!q.next())
        return std::nullopt;
    return lessonRowOf(q);
}

void Lessons::insertLesson(const LessonRow& row)
{
    db.execute(QStringLiteral("INSERT INTO LESSONS (%1) VALUES (%2)")
                   .arg(lessonColumns().join(QStringLiteral(", ")), marks(lessonColumns().size())),
        lessonValues(row));
}

void Lessons::updateLesson(const LessonRow& row)
{
    db.execute(QStringLiteral("UPDATE LESSONS SET %1 = ? WHERE LES_IDENT = ?")
                   .arg(changedColumns().join(QStringLiteral(" = ?, "))),
        changedValues(row) + QVariantList{row.ident});
}

void Lessons::deleteLesson(const QString& ident)
{
    Transaction transaction(db);
    db.execute(QStringLiteral("DELETE FROM LESSONS WHERE LES_IDENT = ?"), {ident});
    db.execute(QStringLiteral("DELETE FROM LESSONPRG WHERE LPG_INDEX_LESSON = ?"), {ident});
    transaction.commit();
}

std::vector<LessonProgramRow> Lessons::programsOf(const QString& lessonIdent)
{
    QSqlQuery q = db.query(
        QStringLiteral("SELECT LPG_SIGN, LPG_PATH FROM LESSONPRG WHERE LPG_INDEX_LESSON = ? ORDER BY LPG_SIGN"),
        {lessonIdent});
    std::vector<LessonProgramRow> rows;
    while (q.next())
        rows.push_back({Database::text(q.value(0)).trimmed(), Database::text(q.value(1)).trimmed()});
    return rows;
}

void Lessons::replacePrograms(
    const QString& lessonIdent, const QString& userIdent, const std::vector<LessonProgramRow>& programs)
{
    Transaction transaction(db);
    db.execute(QStringLiteral("DELETE FROM LESSONPRG WHERE LPG_INDEX_LESSON = ?"), {lessonIdent});
    for (const LessonProgramRow& program : programs)
        db.execute(QStringLiteral("INSERT INTO LESSONPRG (LPG_IDENT, LPG_USERID, LPG_INDEX_LESSON, LPG_SIGN, LPG_PATH) "
                                  "VALUES (?, ?, ?, ?, ?)"),
            {makeIdent(), userIdent, lessonIdent, program.sign, program.path});
    transaction.commit();
}

std::optional<DistributionRow> Lessons::distribution(const QString& ident)
{
    QStringList columns;
    for (std::string_view name : LessonRecord::columnNames())
        columns << QString::fromLatin1(name.data(), qsizetype(name.size()));
    QSqlQuery q = db.query(
        QStringLiteral("SELECT %1 FROM LESSONEXPLOR WHERE LES_IDENT = ?").arg(columns.join(QStringLiteral(", "))), {ident});
    if (!q.next())
        return std::nullopt;
    DistributionRow row;
    for (int i = 0; i < columns.size(); ++i)
        row.columns << q.value(i);
    const int themeTypes = int(columns.indexOf(QStringLiteral("LES_INDEX_THEMETYPES")));
    const int lesson = int(columns.indexOf(QStringLiteral("LES_INDEX_LESSON")));
    row.subjectAreaSign = Database::text(db.scalar(QStringLiteral("SELECT THT_SIGN FROM THEMETYPES WHERE THT_IDENT = ?"),
        {Database::text(row.columns[themeTypes]).trimmed()}));
    const QVariant lessonSign = db.scalar(QStringLiteral("SELECT LES_SIGN FROM LESSONS WHERE LES_IDENT = ?"),
        {Database::text(row.columns[lesson]).trimmed()});
    row.lessonExists = lessonSign.isValid();
    row.lessonSign = Database::text(lessonSign);
    return row;
}

} // namespace varnel::master::db
