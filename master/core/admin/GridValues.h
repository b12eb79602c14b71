#pragma once
// How a grid shows and exports one value of a column kind: German dates and numbers, a currency
// column's display format ("," thousands, "0" digits after ".", a second section after ";" for
// negative numbers, any other character as it is), check marks for booleans. Pure functions.
#include "master/core/admin/GridLayout.h"

#include <QDateTime>
#include <QVariant>

namespace varnel::master::admin {

// The value as its kind holds it: a bool, a qlonglong, a double, a QDate, QDateTime or QTime, a
// QString, or a QByteArray for graphics; a value that does not fit the kind stays a text, and an
// empty value stays invalid. Dates stored as texts ("YYYY-MM-DD") become dates.
QVariant typedValue(GridColumnKind kind, const QVariant& value);

// The text a cell shows (booleans show "1" or "0"; graphics and unreadable values nothing).
QString displayText(GridColumnKind kind, const QString& mask, const QVariant& value);

// The same for a value typedValue has made already.
QString typedText(GridColumnKind kind, const QString& mask, const QVariant& typed);

// A number in a currency column's display format, with German separators.
QString formatFloat(double value, const QString& mask);

// Orders two values of one kind: -1, 0 or 1; empty values first, texts without regard to case.
int compareValues(GridColumnKind kind, const QVariant& a, const QVariant& b);

} // namespace varnel::master::admin
