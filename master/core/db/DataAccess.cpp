#include "master/core/db/DataAccess.h"

#include "master/core/Logging.h"
#include "master/core/db/Stamps.h"

namespace varnel::master::db {

QString DataAccess::NewIdent()
{
    return makeIdent();
}

bool DataAccess::DeleteWithHistory(const QString& table, const QString& keyColumn, bool confirm, const QString& key)
{
    const Table* source = Schema::findTable(table);
    if (!source || !source->hasHistory || !Schema::hasColumn(*source, keyColumn))
        return false;
    // Asked before the transaction begins, so no lock is held while the question is open.
    if (confirm && !ask.confirm(DeleteQuestion))
        return false;
    const QString history = source->name + QLatin1String(Schema::HistorySuffix);
    try {
        Transaction transaction(db);
        db.execute(QStringLiteral("INSERT INTO %1 SELECT * FROM %2 WHERE %3 = ?").arg(history, source->name, keyColumn),
            {key});
        db.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(source->name, keyColumn), {key});
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        qCWarning(masterLog) << Q_FUNC_INFO << error.what();
        return false;
    }
}

bool DataAccess::CheckDuplicate(const QString& table, const QString& column, const QString& value)
{
    const Table* target = Schema::findTable(table);
    if (!target || !Schema::hasColumn(*target, column))
        throw DatabaseError(QStringLiteral("unbekannte Spalte %1.%2").arg(table, column));
    const int count =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(target->name, column), {value}).toInt();
    if (count == 0)
        return false;
    ask.information(DuplicateMessage);
    return true;
}

} // namespace varnel::master::db
