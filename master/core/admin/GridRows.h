#pragma once
// The rows a grid shows: field names, the column kind of each field and every row's values, read
// at once from a query (the grid always holds all rows, so it can sort, group and export them).
// A field's kind comes from the schema's kind of the column of that name, so SQLite and
// PostgreSQL give the same columns; fields the schema does not know take the kind of their type.
#include "master/core/admin/GridLayout.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace varnel::master::admin {

struct GridRows {
    QStringList fields;
    std::vector<GridColumnKind> kinds;
    std::vector<int> sizes; // a field's width in characters, for columns built from the fields
    std::vector<std::vector<QVariant>> rows;

    // The index of a field, compared without regard to case; -1 when there is none.
    int fieldIndex(const QString& name) const
    {
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // Reads every row of an executed query; texts lose their trailing blanks.
    static GridRows fromQuery(QSqlQuery& query);
    // The kind a field of this name and type shows as.
    static GridColumnKind kindOf(const QString& fieldName, QMetaType type);
};

} // namespace varnel::master::admin
