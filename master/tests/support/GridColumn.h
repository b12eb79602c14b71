#pragma once
// Tests only: the texts of one field over the data rows of a grid, in the grid's order.
#include "master/core/admin/GridModel.h"

#include <QString>
#include <QStringList>

namespace varnel::master::test {

inline QStringList gridColumn(const admin::GridModel& model, const QString& field)
{
    QStringList texts;
    for (int row : model.dataRows())
        texts << model.fieldValue(row, field).toString();
    return texts;
}

} // namespace varnel::master::test
