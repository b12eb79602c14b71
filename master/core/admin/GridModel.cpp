#include "master/core/admin/GridModel.h"

#include "master/core/admin/GridValues.h"


#include <algorithm>

namespace varnel::master::admin {

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridModel::findFields()
{
    fieldIndexes.clear();
    for (const GridColumn& c : cols)
        fieldIndexes.push_back(source.fieldIndex(c.FieldName));
}

void GridModel::setRows(GridRows rows)
{
    beginResetModel();
    source = std::move(rows);
    findFields();
    rebuild();
    endResetModel();
}

void GridModel::setColumns(std::vector<GridColumn> columns)
{
    beginResetModel();
    if (columns.size() != cols.size())
        filters.clear(); // a filter belongs to its column: kept while the columns only change state
    cols = std::move(columns);
    findFields();
    rebuild();
    endResetModel();
}

void GridModel::setFilterActive(bool active)
{
    if (active == filterOn)
        return;
    beginResetModel();
    filterOn = active;
    rebuild();
    endResetModel();
}

void GridModel::setColumnFilter(int column, const QString& text)
{
    beginResetModel();
    if (text.isEmpty())
        filters.remove(column);
    else
        filters.insert(column, text);
    rebuild();
    endResetModel();
}

void GridModel::resort()
{
    beginResetModel();
    rebuild();
    endResetModel();
}

int GridModel::fieldOf(int column) const
{
    return column >= 0 && column < int(fieldIndexes.size()) ? fieldIndexes[std::size_t(column)] : -1;
}

void GridModel::rebuild()
{
    // Rows that pass the filter.
    std::vector<int> rows;
    rows.reserve(source.rows.size());
    for (int r = 0; r < int(source.rows.size()); ++r) {
        bool keep = true;
        if (filterOn) {
            for (auto it = filters.cbegin(); keep && it != filters.cend(); ++it) {
                const int field = fieldOf(it.key());
                if (field >= 0) {
                    const GridColumn& c = cols[std::size_t(it.key())];
                    keep = displayText(c.Kind, c.Mask, source.rows[std::size_t(r)][std::size_t(field)])
                               .contains(it.value(), Qt::CaseInsensitive);
                }
            }
        }
        if (keep)
            rows.push_back(r);
    }
    // Group columns by level, then sorted columns in column order.
    std::vector<int> groups, sorts;
    for (int c = 0; c < int(cols.size()); ++c) {
        if (fieldOf(c) < 0)
            continue;
        if (cols[std::size_t(c)].GroupIndex >= 0)
            groups.push_back(c);
        else if (cols[std::size_t(c)].Sorted != SortState::None)
            sorts.push_back(c);
    }
    std::stable_sort(groups.begin(), groups.end(),
        [&](int a, int b) { return cols[std::size_t(a)].GroupIndex < cols[std::size_t(b)].GroupIndex; });
    std::vector<int> keys = groups;
    keys.insert(keys.end(), sorts.begin(), sorts.end());
    if (!keys.empty()) {
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            for (int c : keys) {
                const GridColumn& column = cols[std::size_t(c)];
                const std::size_t field = std::size_t(fieldOf(c));
                int order = compareValues(column.Kind, source.rows[std::size_t(a)][field], source.rows[std::size_t(b)][field]);
                if (column.Sorted == SortState::Down)
                    order = -order;
                if (order != 0)
                    return order < 0;
            }
            return false;
        });
    }
    shown.clear();
    headerSource.clear();
    shown.reserve(rows.size());
    const auto sameGroup = [&](int a, int b, int levels) {
        for (int l = 0; l < levels; ++l) {
            const std::size_t field = std::size_t(fieldOf(groups[std::size_t(l)]));
            if (compareValues(cols[std::size_t(groups[std::size_t(l)])].Kind, source.rows[std::size_t(a)][field],
                    source.rows[std::size_t(b)][field]) != 0)
                return false;
        }
        return true;
    };
    int previous = -1;
    for (int r : rows) {
        for (int level = 0; level < int(groups.size()); ++level) {
            if (previous < 0 || !sameGroup(previous, r, level + 1)) {
                shown.push_back(-(level + 1));
                headerSource.push_back(r);
            }
        }
        shown.push_back(r);
        headerSource.push_back(r);
        previous = r;
    }
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown.size());
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(cols.size());
}

int GridModel::sourceRow(int row) const
{
    return row >= 0 && row < int(shown.size()) ? shown[std::size_t(row)] : -1;
}

std::vector<int> GridModel::dataRows() const
{
    std::vector<int> rows;
    rows.reserve(shown.size());
    for (int r = 0; r < int(shown.size()); ++r)
        if (shown[std::size_t(r)] >= 0)
            rows.push_back(r);
    return rows;
}

QVariant GridModel::typed(int row, int column) const
{
    const int r = sourceRow(row), field = fieldOf(column);
    if (r < 0 || field < 0)
        return {};
    return typedValue(cols[std::size_t(column)].Kind, source.rows[std::size_t(r)][std::size_t(field)]);
}

QString GridModel::text(int row, int column) const
{
    const int r = sourceRow(row), field = fieldOf(column);
    if (r < 0 || field < 0)
        return {};
    const GridColumn& c = cols[std::size_t(column)];
    return displayText(c.Kind, c.Mask, source.rows[std::size_t(r)][std::size_t(field)]);
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(shown.size()) || index.column() >= int(cols.size()))
        return {};
    const int row = index.row(), column = index.column();
    const int entry = shown[std::size_t(row)];
    if (entry < 0) { // group header: its caption and value in the first column
        if (role == GroupHeaderRole)
            return true;
        if (role != Qt::DisplayRole || column != 0)
            return {};
        std::vector<int> groups;
        for (int c = 0; c < int(cols.size()); ++c)
            if (cols[std::size_t(c)].GroupIndex >= 0 && fieldOf(c) >= 0)
                groups.push_back(c);
        std::stable_sort(groups.begin(), groups.end(),
            [&](int a, int b) { return cols[std::size_t(a)].GroupIndex < cols[std::size_t(b)].GroupIndex; });
        const int level = -entry - 1;
        if (level >= int(groups.size()))
            return {};
        const GridColumn& g = cols[std::size_t(groups[std::size_t(level)])];
        const QVariant value = source.rows[std::size_t(headerSource[std::size_t(row)])]
                                          [std::size_t(fieldOf(groups[std::size_t(level)]))];
        return QString(level * 4, QLatin1Char(' ')) + g.Caption + QStringLiteral(" : ") + displayText(g.Kind, g.Mask, value);
    }
    const GridColumn& c = cols[std::size_t(column)];
    switch (role) {
    case Qt::DisplayRole:
        if (c.Kind == GridColumnKind::Graphic) // the picture's bytes are in TypedValueRole
            return typed(row, column).toByteArray().isEmpty() ? QVariant() : QVariant(QStringLiteral("(Grafik)"));
        return c.Kind == GridColumnKind::Boolean ? QVariant() : QVariant(text(row, column));
    case Qt::CheckStateRole:
        if (c.Kind != GridColumnKind::Boolean)
            return {};
        return typed(row, column).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (c.Kind == GridColumnKind::Integer || c.Kind == GridColumnKind::Currency)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case TypedValueRole: return typed(row, column);
    case GroupHeaderRole: return false;
    default: return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= int(cols.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    return cols[std::size_t(section)].Caption;
}

QVariant GridModel::fieldValue(int row, const QString& field) const
{
    const int r = sourceRow(row), f = source.fieldIndex(field);
    if (r < 0 || f < 0)
        return {};
    return source.rows[std::size_t(r)][std::size_t(f)];
}

QVariant GridModel::keyOf(int row, const QString& keyField) const
{
    return fieldValue(row, keyField);
}

int GridModel::rowOfKey(const QString& keyField, const QVariant& key) const
{
    const int f = source.fieldIndex(keyField);
    if (f < 0 || !key.isValid())
        return -1;
    for (int row = 0; row < int(shown.size()); ++row) {
        const int r = shown[std::size_t(row)];
        if (r >= 0 && source.rows[std::size_t(r)][std::size_t(f)].toString() == key.toString())
            return row;
    }
    return -1;
}

int GridModel::findIncremental(int column, const QString& prefix, int from) const
{
    const int count = int(shown.size());
    if (count == 0 || prefix.isEmpty() || fieldOf(column) < 0)
        return -1;
    from = std::clamp(from, 0, count - 1);
    for (int i = 0; i < count; ++i) {
        const int row = (from + i) % count;
        if (shown[std::size_t(row)] >= 0 && text(row, column).startsWith(prefix, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

} // namespace varnel::master::admin
