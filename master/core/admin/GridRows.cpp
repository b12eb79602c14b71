#include "master/core/admin/GridRows.h"

#include "master/core/db/Schema.h"

#include <QHash>
#include <QSqlField>
#include <QSqlRecord>

namespace varnel::master::admin {

namespace {

const QHash<QString, db::ColumnKind>& schemaKinds()
{
    static const QHash<QString, db::ColumnKind> kinds = [] {
        QHash<QString, db::ColumnKind> all;
        for (const db::Table& table : db::Schema::tables())
            for (const db::Column& column : table.columns)
                all.insert(column.name.toUpper(), column.kind);
        return all;
    }();
    return kinds;
}

GridColumnKind fromSchema(db::ColumnKind kind)
{
    switch (kind) {
    case db::ColumnKind::Text: return GridColumnKind::String;
    case db::ColumnKind::Bool: return GridColumnKind::Boolean;
    case db::ColumnKind::Integer: return GridColumnKind::Integer;
    case db::ColumnKind::Date: return GridColumnKind::Date;
    case db::ColumnKind::Blob: return GridColumnKind::Memo;
    }
    return GridColumnKind::String;
}

GridColumnKind fromType(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Bool: return GridColumnKind::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return GridColumnKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float: return GridColumnKind::Currency;
    case QMetaType::QDate: return GridColumnKind::Date;
    case QMetaType::QTime: return GridColumnKind::Time;
    case QMetaType::QDateTime: return GridColumnKind::DateTime;
    case QMetaType::QByteArray: return GridColumnKind::Memo;
    default: return GridColumnKind::String;
    }
}

QVariant withoutTrailingBlanks(QVariant value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    const auto* held = static_cast<const QString*>(value.constData());
    if (!held->endsWith(QLatin1Char(' ')))
        return value; // the common case: no copy
    QString text = *held;
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    if (end != text.size())
        text.truncate(end);
    return text;
}

} // namespace

GridColumnKind GridRows::kindOf(const QString& fieldName, QMetaType type)
{
    const auto& kinds = schemaKinds();
    if (const auto it = kinds.constFind(fieldName.toUpper()); it != kinds.constEnd())
        return fromSchema(*it);
    return fromType(type);
}

GridRows GridRows::fromQuery(QSqlQuery& query)
{
    GridRows rows;
    const QSqlRecord record = query.record();
    const int count = record.count();
    for (int i = 0; i < count; ++i) {
        const QSqlField field = record.field(i);
        rows.fields << field.name().toUpper();
        rows.kinds.push_back(kindOf(field.name(), field.metaType()));
        rows.sizes.push_back(field.length() > 0 && field.length() < 256 ? field.length() : 20);
    }
    while (query.next()) {
        std::vector<QVariant> row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row.push_back(withoutTrailingBlanks(query.value(i)));
        rows.rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace varnel::master::admin
