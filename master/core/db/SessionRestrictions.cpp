#include "master/core/db/SessionRestrictions.h"

#include <QSqlQuery>

namespace varnel::master::db {

namespace {

QString insertStatement()
{
    QString columns = QStringLiteral("SHP_SESSIONID, SHP_RESTRICTIONS, SHP_INDEX_ROLE, SHP_USERID");
    for (int i = 0; i <= 15; ++i)
        columns += QStringLiteral(", SHP_FLAG_%1").arg(i, 2, 10, QLatin1Char('0'));
    columns += QStringLiteral(", SHP_PROGRAMMID, SHP_FLAG_16, SHP_FLAG_17");
    QString marks = QStringLiteral("?");
    for (int i = 1; i < 23; ++i)
        marks += QStringLiteral(", ?");
    return QStringLiteral("INSERT INTO DADUVIVUVARU (%1) VALUES (%2)").arg(columns, marks);
}

// What a sign-in reads, for one client ("= ?") or a batch (anyOfBatch) in place of %1.
const QString SignInRowStatement = [] {
    QString columns = QStringLiteral("SHP_SESSIONID");
    for (int i = 0; i <= 16; ++i)
        columns += QStringLiteral(", SHP_FLAG_%1").arg(i, 2, 10, QLatin1Char('0'));
    return QStringLiteral("SELECT %1, SHP_PROGRAMMID, SHP_USERID, SHP_RESTRICTIONS FROM DADUVIVUVARU WHERE SHP_USERID ")
               .arg(columns)
        + QStringLiteral("%1");
}();
constexpr int SignInRowClientColumn = 19;
constexpr int SignInRowFlagsColumn = 20;
const QString StartMenuStatement = QStringLiteral(
    "SELECT SHARPAPP.SHP_SESSIONID, MENUAPP.MAP_LINK, SHARPAPP.SHP_USERID FROM SHARPAPP "
    "JOIN MENUAPP ON MENUAPP.MAP_IDENT = SHARPAPP.SHP_APPID WHERE SHARPAPP.SHP_USERID %1");
constexpr int StartMenuClientColumn = 2;

SignInRestrictions signInRestrictionsOf(const QSqlQuery& q)
{
    SignInRestrictions row;
    row.sessionIdent = Database::text(q.value(0));
    for (std::size_t i = 0; i < row.switches.size(); ++i)
        row.switches[i] = q.value(int(1 + i)).toBool();
    row.programId = Database::text(q.value(int(1 + row.switches.size())));
    row.flags = Database::text(q.value(SignInRowFlagsColumn));
    return row;
}

StartMenuEntry startMenuEntryOf(const QSqlQuery& q)
{
    return {Database::text(q.value(0)), Database::text(q.value(1))};
}

// "IN" the idents of a batch bound at its '?'.
QString anyOfBatch(const Database& db)
{
    return QStringLiteral("IN (SELECT %1 FROM %2)")
        .arg(Database::batchColumn(QStringLiteral("wanted"), 0), db.batchRows(QStringLiteral("wanted")));
}

QString identBatch(const QStringList& clientIdents)
{
    std::vector<QStringList> rows;
    rows.reserve(static_cast<std::size_t>(clientIdents.size()));
    for (const QString& clientIdent : clientIdents)
        rows.push_back({clientIdent});
    return Database::batchValue(rows);
}

} // namespace

SessionRestrictionRow SessionRestrictionRow::fromConsole(const QString& sessionIdent, const RestrictionFlags& flags,
    const QString& profileIdent, const QString& clientIdent, const QString& programId)
{
    SessionRestrictionRow row;
    row.sessionIdent = sessionIdent;
    row.flags = flags;
    row.profileIdent = profileIdent;
    row.clientIdent = clientIdent;
    for (std::size_t position = 0; position < row.switches.size(); ++position)
        row.switches[position] = flags.isSet(position);
    row.programId = programId;
    row.keyboard = flags.isSet(Restriction::Keyboard);
    return row;
}

SessionRestrictionRow SessionRestrictionRow::fromSpeedBar(const QString& sessionIdent, const RestrictionFlags& flags,
    const QString& profileIdent, const QString& clientIdent)
{
    // The flag positions of SHP_FLAG_00 to SHP_FLAG_15 as the speed bar stores them.
    constexpr std::array<int, 16> positions{2, 7, 1, 6, 9, 14, 13, 5, 10, 3, 8, 12, 15, 4, 11, 17};
    SessionRestrictionRow row;
    row.sessionIdent = sessionIdent;
    row.flags = flags;
    row.profileIdent = profileIdent;
    row.clientIdent = clientIdent;
    for (std::size_t i = 0; i < positions.size(); ++i)
        row.switches[i] = flags.isSet(std::size_t(positions[i]));
    return row;
}

RestrictionFlags SessionRestrictions::withoutShutdown(RestrictionFlags flags)
{
    if (flags.isSet(Restriction::Shutdown))
        flags.set(Restriction::Shutdown, false);
    return flags;
}

void SessionRestrictions::Replace(const SessionRestrictionRow& row, const QList<SessionProgramRow>& programs)
{
    QVariantList values{row.sessionIdent, QString::fromStdString(withoutShutdown(row.flags).text()),
        row.profileIdent + QLatin1Char(' '), row.clientIdent + QLatin1Char(' ')};
    for (bool on : row.switches)
        values << on;
    // SHP_FLAG_16, the shutdown switch, stays off.
    values << row.programId + QLatin1Char(' ') << false << row.keyboard;

    Transaction transaction(db);
    db.execute(QStringLiteral("DELETE FROM DADUVIVUVARU WHERE SHP_USERID = ?"), {row.clientIdent});
    db.execute(QStringLiteral("DELETE FROM SHARPAPP WHERE SHP_USERID = ?"), {row.clientIdent});
    db.execute(insertStatement(), values);
    for (const SessionProgramRow& program : programs)
        db.execute(QStringLiteral("INSERT INTO SHARPAPP (SHP_SESSIONID, SHP_USERID, SHP_APPID, SHP_APPSIGN) "
                                  "VALUES (?, ?, ?, ?)"),
            {row.sessionIdent, row.clientIdent, program.appIdent, program.appSign});
    transaction.commit();
}

StoredRestrictions SessionRestrictions::StoredFor(const QString& clientIdent)
{
    QSqlQuery q = db.query(QStringLiteral("SELECT DADUVIVUVARU.SHP_RESTRICTIONS, ROULES.ROL_SIGN1 FROM DADUVIVUVARU "
                                          "LEFT OUTER JOIN ROULES ON ROULES.ROL_IDENT = DADUVIVUVARU.SHP_INDEX_ROLE "
                                          "WHERE DADUVIVUVARU.SHP_USERID = ?"),
        {clientIdent});
    StoredRestrictions stored;
    if (!q.next())
        return stored;
    stored.found = true;
    const RestrictionFlags flags(Database::text(q.value(0)).toStdString());
    stored.flags = QString::fromStdString(withoutShutdown(flags).text());
    stored.profileName = Database::text(q.value(1)).trimmed();
    return stored;
}

QStringList SessionRestrictions::MenuLinksFor(const QString& clientIdent)
{
    // The rows are read alone and their links looked up one by one, so they keep the order in
    // which the database hands out the client's rows (a join may reorder them).
    QSqlQuery rows = db.query(QStringLiteral("SELECT SHP_APPID FROM SHARPAPP WHERE SHP_USERID = ?"), {clientIdent});
    QStringList appIdents;
    while (rows.next())
        appIdents << Database::text(rows.value(0));
    QStringList links;
    for (const QString& appIdent : appIdents) {
        const QVariant link = db.scalar(QStringLiteral("SELECT MAP_LINK FROM MENUAPP WHERE MAP_IDENT = ?"), {appIdent});
        if (link.isValid())
            links << Database::text(link);
    }
    return links;
}

std::optional<SignInRestrictions> SessionRestrictions::SignInRowOf(const QString& clientIdent)
{
    std::optional<SignInRestrictions> first;
    db.forEachRow(SignInRowStatement.arg(QStringLiteral("= ?")), {clientIdent}, [&](const QSqlQuery& q) {
        if (!first)
            first = signInRestrictionsOf(q); // the first row counts
    });
    return first;
}

std::vector<StartMenuEntry> SessionRestrictions::StartMenuOf(const QString& clientIdent)
{
    std::vector<StartMenuEntry> entries;
    db.forEachRow(StartMenuStatement.arg(QStringLiteral("= ?")), {clientIdent},
        [&](const QSqlQuery& q) { entries.push_back(startMenuEntryOf(q)); });
    return entries;
}

QHash<QString, SignInRestrictions> SessionRestrictions::SignInRowsOf(const QStringList& clientIdents)
{
    QHash<QString, SignInRestrictions> rows;
    db.forEachRow(SignInRowStatement.arg(anyOfBatch(db)), {identBatch(clientIdents)}, [&](const QSqlQuery& q) {
        const QString clientIdent = Database::text(q.value(SignInRowClientColumn));
        if (!rows.contains(clientIdent))
            rows.insert(clientIdent, signInRestrictionsOf(q));
    });
    return rows;
}

QHash<QString, std::vector<StartMenuEntry>> SessionRestrictions::StartMenusOf(const QStringList& clientIdents)
{
    QHash<QString, std::vector<StartMenuEntry>> menus;
    db.forEachRow(StartMenuStatement.arg(anyOfBatch(db)), {identBatch(clientIdents)}, [&](const QSqlQuery& q) {
        menus[Database::text(q.value(StartMenuClientColumn))].push_back(startMenuEntryOf(q));
    });
    return menus;
}

void SessionRestrictions::DeleteSession(const QString& sessionIdent)
{
    db.execute(QStringLiteral("DELETE FROM DADUVIVUVARU WHERE SHP_SESSIONID = ?"), {sessionIdent});
    db.execute(QStringLiteral("DELETE FROM SHARPAPP WHERE SHP_SESSIONID = ?"), {sessionIdent});
}

void SessionRestrictions::DeleteSessionProfile(const QString& sessionIdent, const QString& profileIdent)
{
    db.execute(QStringLiteral("DELETE FROM DADUVIVUVARU WHERE SHP_SESSIONID = ? AND SHP_INDEX_ROLE = ?"),
        {sessionIdent, profileIdent});
}

} // namespace varnel::master::db
