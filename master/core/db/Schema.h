#pragma once
// The master's tables: every table with its columns in table order, the history tables, and the
// statements that create them on SQLite and on PostgreSQL. The version table lets later releases
// upgrade an existing database step by step.
#include <QString>
#include <QStringList>
#include <vector>

namespace varnel::master::db {

enum class Engine { Sqlite, Postgres };

// What a column holds; decides its type on each engine.
enum class ColumnKind { Text, Bool, Integer, Date, Blob };

struct Column {
    QString name;
    ColumnKind kind = ColumnKind::Text;
};

struct Table {
    QString name;
    std::vector<Column> columns;
    bool hasHistory = false; // a history table <name>_A with the same columns exists
};

class Schema {
public:
    // The version a fresh database is created with and every older one is upgraded to.
    static constexpr int CurrentVersion = 3;
    static constexpr const char* VersionTable = "SCHEMA_VERSION";
    static constexpr const char* HistorySuffix = "_A";

    // Every table of the master, history tables not included.
    static const std::vector<Table>& tables();
    // The table of that name (also a history table), or nullptr.
    static const Table* findTable(const QString& name);
    static bool hasColumn(const Table& table, const QString& column);
    // CREATE TABLE and CREATE INDEX statements of the whole schema, version table included.
    static QStringList createStatements(Engine engine);
    // Statements that lift a database of version `from` to `from` + 1.
    static QStringList upgradeStatements(Engine engine, int from);
};

} // namespace varnel::master::db
