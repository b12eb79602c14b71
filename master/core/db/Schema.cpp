#include "master/core/db/Schema.h"

namespace varnel::master::db {

namespace {

using K = ColumnKind;

Column text(const char* name) { return {QString::fromLatin1(name), K::Text}; }
Column flag(const char* name) { return {QString::fromLatin1(name), K::Bool}; }

std::vector<Column> texts(std::initializer_list<const char*> names)
{
    std::vector<Column> columns;
    for (const char* name : names)
        columns.push_back(text(name));
    return columns;
}

std::vector<Column> join(std::vector<Column> a, const std::vector<Column>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Key, ident, writer and the two stamps that open most tables.
std::vector<Column> standardHead(const char* prefix)
{
    std::vector<Column> head;
    for (const char* suffix : {"LFDNR", "IDENT", "USERID", "CREATESTAMP", "CHANGESTAMP"})
        head.push_back({QString::fromLatin1(prefix) + QLatin1Char('_') + QLatin1String(suffix), K::Text});
    return head;
}

std::vector<Column> sessionRestrictionColumns()
{
    std::vector<Column> columns = texts({"SHP_SESSIONID", "SHP_RESTRICTIONS", "SHP_INDEX_ROLE", "SHP_USERID"});
    for (int i = 0; i <= 15; ++i)
        columns.push_back({QStringLiteral("SHP_FLAG_%1").arg(i, 2, 10, QLatin1Char('0')), K::Bool});
    columns.push_back(text("SHP_PROGRAMMID"));
    columns.push_back(flag("SHP_FLAG_16"));
    columns.push_back(flag("SHP_FLAG_17"));
    return columns;
}

// The 22 lesson columns that a distribution copies, in the lesson's order.
std::vector<Column> lessonColumns()
{
    return {text("LES_IDENT"), text("LES_USERID"), text("LES_CHANGESTAMP"), text("LES_SIGN"),
        {QStringLiteral("LES_TIME"), K::Integer}, flag("LES_AUTOSTOP"), flag("LES_IS_INSTRUCTION"),
        flag("LES_IS_TEMPLATE"), flag("LES_IS_AUTOOPEN"), flag("LES_IS_STARTMENU"), flag("LES_IS_BROWSER"),
        text("LES_INSTRUCTION"), text("LES_TEMPLATE"), text("LES_OPENPROG"), text("LES_URL"),
        text("LES_RESTRICTION"), text("LES_BROWSER"), text("LES_INDEX_THEMETYPES"), text("LES_OPENPROG_PATH"),
        flag("LES_IS_FREETEMPLATE"), text("LES_FREETEMPLATE"), flag("LES_IS_RESTRICTION")};
}

std::vector<Table> buildTables()
{
    std::vector<Table> t;
    t.push_back({QStringLiteral("USERS"),
        join(standardHead("USR"), texts({"USR_LOGINNAME", "USR_PASSWORD", "USR_FULLNAME"})), true});
    t.push_back({QStringLiteral("GROUPS"),
        join(standardHead("GRP"),
            {text("GRP_ROOM"), text("GRP_SIGN1"), text("GRP_SIGN2"), flag("GRP_PUBLIC"), flag("GRP_MODIFY")})});
    t.push_back({QStringLiteral("ROULES"),
        join(standardHead("ROL"),
            {text("ROL_INDEX_GROUP"), flag("ROL_PUBLIC"), flag("ROL_CHANGE"), text("ROL_SIGN1"), text("ROL_SIGN2"),
                flag("ROL_IS_ALTESC"), flag("ROL_IS_ALTF4"), flag("ROL_IS_ALTRETURN"), flag("ROL_IS_ALTTAB"),
                flag("ROL_IS_APPKEY"), flag("ROL_IS_CRTLALTDEL"), flag("ROL_IS_CTRLESC"), flag("ROL_IS_DESKTOP"),
                flag("ROL_IS_REPLACEMENU"), flag("ROL_IS_RIGHTMOUSE"), flag("ROL_IS_STARTBUTTON"),
                flag("ROL_IS_SYSTEMTRAY"), flag("ROL_IS_TASKBAR"), flag("ROL_IS_TASKBARLINKS"),
                flag("ROL_IS_WINKEYS"), flag("ROL_IS_DISABLEKEYBOARD")}),
        true});
    t.push_back({QStringLiteral("GROUPCLIENTS"),
        join(standardHead("GRC"), texts({"GRC_INDEX_GROUP", "GRC_INDEX_CLIENT"})), true});
    t.push_back({QStringLiteral("MENUAPP"),
        join(standardHead("MAP"),
            {text("MAP_INDEX_ROLE"), text("MAP_INDEX_TREE"), {QStringLiteral("MAP_ICON"), K::Blob}, text("MAP_LINK")}),
        true});
    t.push_back({QStringLiteral("DADUVIVUVARU"), sessionRestrictionColumns()});
    t.push_back({QStringLiteral("SHARPAPP"), texts({"SHP_SESSIONID", "SHP_USERID", "SHP_APPID", "SHP_APPSIGN"})});
    t.push_back({QStringLiteral("CONNECTED"),
        texts({"CON_LFDNR", "CON_CREATESTAMP", "CON_ROOM", "CON_USERSIGN", "CON_IP", "CON_USERNAME"})});
    t.push_back({QStringLiteral("REGCLIENTS"),
        texts({"RGC_LFDNR", "RGC_IDENT", "RGC_CREATESTAMP", "RGC_CHANGESTAMP", "RGC_ROOM", "RGC_SIGN", "RGC_LASTIP"}),
        true});
    t.push_back({QStringLiteral("PRGTREE"),
        join(standardHead("TRE"), {text("TRE_ROOM"), {QStringLiteral("TRE_TREE"), K::Blob}})});
    t.push_back({QStringLiteral("ICONS"), texts({"ICO_ROOM"})});
    t.push_back({QStringLiteral("CLASSES"), texts({"LCS_LFDNR", "LCS_SIGN"})});
    t.push_back({QStringLiteral("STUDENTS"),
        {text("STD_LFDNR"), text("STD_FIRSTNAME"), text("STD_LASTNAME"), {QStringLiteral("STD_DATE"), K::Date},
            text("STD_INDEX_CLASS"), text("STD_TEXT")}});
    t.push_back({QStringLiteral("ROOMS"), texts({"ROM_LFDNR", "ROM_SIGN", "ROM_FILE"})});
    t.push_back({QStringLiteral("SITTINGPLAN"), texts({"SPL_LFDNR", "SPL_INDEX_ROOM", "SPL_INDEX_CLASS", "SPL_FILE"})});
    t.push_back({QStringLiteral("THEMETYPES"), texts({"THT_IDENT", "THT_INDEX_USER", "THT_CHANGESTAMP", "THT_SIGN"})});
    t.push_back({QStringLiteral("LESSONS"), lessonColumns()});
    t.push_back({QStringLiteral("LESSONPRG"),
        texts({"LPG_IDENT", "LPG_USERID", "LPG_INDEX_LESSON", "LPG_SIGN", "LPG_PATH"})});
    t.push_back({QStringLiteral("LESSONEXPLOR"),
        join(lessonColumns(),
            {text("LES_ROOM_SIGN"), text("LES_ROOM_INDEX"), text("LES_CLASS_SIGN"), text("LES_CLASS_INDEX"),
                {QStringLiteral("LES_DATE"), K::Date}, {QStringLiteral("LES_STATUS"), K::Integer},
                text("LES_INDEX_LESSON")})});
    // The six columns a new pupil row fills with a blank sit at positions 6, 9, 12, 13, 15 and 16.
    t.push_back({QStringLiteral("LESSONEXPLORCLIENT"),
        {text("LEC_IDENT"), text("LEC_INDEX_LESSON"), text("LEC_INDEX_EXPLOR"), text("LEC_INDEX_ROOM"),
            text("LEC_INDEX_CLASS"), text("LEC_INDEX_STUDENT"), text("LEC_INDEX_THEMETYPES"), text("LEC_LESSON"),
            text("LEC_THEMETYPE"), text("LEC_ROOM"), text("LEC_CLASS"), text("LEC_FIRSTNAME"), text("LEC_LASTNAME"),
            {QStringLiteral("LEC_STATUS"), K::Integer}, text("LEC_PROVIDE_DATE"), text("LEC_RESULTFILE"),
            text("LEC_CLIENTID")}});
    return t;
}

// Columns worth an index: the idents that statements look rows up by.
const std::vector<std::pair<const char*, const char*>>& indexedColumns()
{
    static const std::vector<std::pair<const char*, const char*>> columns = {
        {"USERS", "USR_IDENT"}, {"USERS", "USR_LOGINNAME"}, {"GROUPS", "GRP_IDENT"}, {"ROULES", "ROL_IDENT"},
        {"GROUPCLIENTS", "GRC_INDEX_GROUP"}, {"MENUAPP", "MAP_INDEX_ROLE"}, {"DADUVIVUVARU", "SHP_SESSIONID"},
        {"SHARPAPP", "SHP_SESSIONID"}, {"CONNECTED", "CON_IP"}, {"REGCLIENTS", "RGC_IDENT"},
        {"PRGTREE", "TRE_ROOM"}, {"STUDENTS", "STD_INDEX_CLASS"}, {"LESSONS", "LES_INDEX_THEMETYPES"},
        {"LESSONPRG", "LPG_INDEX_LESSON"}, {"LESSONEXPLOR", "LES_INDEX_LESSON"},
        {"LESSONEXPLORCLIENT", "LEC_INDEX_EXPLOR"}};
    return columns;
}

// Version 2: the lookups of every sign-in get their indexes, and CONNECTED holds one row per
// client ident (a sign-in replaces the PC's row; rows left by a crash are gone with the upgrade).
QStringList version2Statements()
{
    QStringList statements;
    for (const auto& [table, column] : std::initializer_list<std::pair<const char*, const char*>>{
             {"DADUVIVUVARU", "SHP_USERID"}, {"SHARPAPP", "SHP_USERID"}, {"MENUAPP", "MAP_IDENT"}})
        statements << QStringLiteral("CREATE INDEX IX_%1_%2 ON %1 (%2)").arg(QLatin1String(table), QLatin1String(column));
    statements << QStringLiteral("CREATE UNIQUE INDEX UX_CONNECTED_CON_LFDNR ON CONNECTED (CON_LFDNR)");
    return statements;
}

// Version 3: a registered client keeps the address it signed in from last (RGC_LASTIP, last
// column, in its history table too), so a console restart forgets no PC's place.
QStringList version3Statements()
{
    return {QStringLiteral("ALTER TABLE REGCLIENTS ADD COLUMN RGC_LASTIP TEXT"),
        QStringLiteral("ALTER TABLE REGCLIENTS_A ADD COLUMN RGC_LASTIP TEXT")};
}

QString typeName(ColumnKind kind, Engine engine)
{
    const bool pg = engine == Engine::Postgres;
    switch (kind) {
    case K::Text: return QStringLiteral("TEXT");
    case K::Bool: return pg ? QStringLiteral("BOOLEAN") : QStringLiteral("INTEGER");
    case K::Integer: return QStringLiteral("INTEGER");
    case K::Date: return pg ? QStringLiteral("DATE") : QStringLiteral("TEXT");
    case K::Blob: return pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    }
    return QStringLiteral("TEXT");
}

QString createTable(const QString& name, const std::vector<Column>& columns, Engine engine)
{
    QStringList parts;
    for (const Column& column : columns)
        parts << column.name + QLatin1Char(' ') + typeName(column.kind, engine);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(name, parts.join(QStringLiteral(", ")));
}

} // namespace

const std::vector<Table>& Schema::tables()
{
    static const std::vector<Table> all = buildTables();
    return all;
}

const Table* Schema::findTable(const QString& name)
{
    static const std::vector<Table> history = [] {
        std::vector<Table> h;
        for (const Table& table : tables())
            if (table.hasHistory)
                h.push_back({table.name + QLatin1String(HistorySuffix), table.columns, false});
        return h;
    }();
    for (const auto* list : {&tables(), &history})
        for (const Table& table : *list)
            if (table.name.compare(name, Qt::CaseInsensitive) == 0)
                return &table;
    return nullptr;
}

bool Schema::hasColumn(const Table& table, const QString& column)
{
    for (const Column& c : table.columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList Schema::createStatements(Engine engine)
{
    QStringList statements;
    for (const Table& table : tables()) {
        statements << createTable(table.name, table.columns, engine);
        if (table.hasHistory)
            statements << createTable(table.name + QLatin1String(HistorySuffix), table.columns, engine);
    }
    for (const auto& [table, column] : indexedColumns())
        statements << QStringLiteral("CREATE INDEX IX_%1_%2 ON %1 (%2)")
                          .arg(QLatin1String(table), QLatin1String(column));
    statements << version2Statements();
    statements << QStringLiteral("CREATE TABLE %1 (SCV_VERSION INTEGER NOT NULL, SCV_CHANGESTAMP TEXT)")
                      .arg(QLatin1String(VersionTable));
    return statements;
}

QStringList Schema::upgradeStatements(Engine, int from)
{
    // Each step is keyed by the version it starts from.
    if (from == 1)
        return QStringList{QStringLiteral("DELETE FROM CONNECTED")} + version2Statements();
    if (from == 2)
        return version3Statements();
    return {};
}

} // namespace varnel::master::db
