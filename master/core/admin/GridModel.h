#pragma once
// The rows of a data grid as a table model: the layout's columns over the rows read from a query,
// sorted by the group columns and then by the sorted columns, cut by the column filters while the
// filter is on, and split by group header rows ("Caption : value") while columns are grouped. It
// never writes a row. Main thread only.
#include "master/core/admin/GridLayout.h"
#include "master/core/admin/GridRows.h"

#include <QAbstractTableModel>
#include <QMap>

namespace varnel::master::admin {

class GridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Data roles beyond Qt's: the value as its kind holds it, and whether a row is a group header.
    enum Role { TypedValueRole = Qt::UserRole + 1, GroupHeaderRole };

    explicit GridModel(QObject* parent = nullptr);

    void setRows(GridRows rows);
    const GridRows& rows() const { return source; }
    // The grid's columns in their order; a column whose field the rows lack shows nothing.
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return cols; }

    // While on, only rows whose every filtered column's text contains its filter text (without
    // regard to case) are shown.
    void setFilterActive(bool active);
    bool filterActive() const { return filterOn; }
    void setColumnFilter(int column, const QString& text);
    QString columnFilter(int column) const { return filters.value(column); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The source row a shown row holds; -1 for a group header.
    int sourceRow(int row) const;
    bool isGroupHeader(int row) const { return sourceRow(row) < 0; }
    // The shown rows that hold data, in their order (what exports and prints contain).
    std::vector<int> dataRows() const;
    // The text of a shown data row's cell.
    QString text(int row, int column) const;
    QVariant typed(int row, int column) const;

    // The shown row whose key field has this value, or -1.
    int rowOfKey(const QString& keyField, const QVariant& key) const;
    QVariant keyOf(int row, const QString& keyField) const;
    // The value of a field (also one without a column) in a shown data row.
    QVariant fieldValue(int row, const QString& field) const;
    // Incremental search: the first data row from `from` on (wrapping) whose text in `column` begins
    // with `prefix`, without regard to case; -1 when none does.
    int findIncremental(int column, const QString& prefix, int from) const;

    // Applies the columns' sort and group states again (after they changed).
    void resort();

private:
    void rebuild();
    void findFields();
    int fieldOf(int column) const;

    GridRows source;
    std::vector<GridColumn> cols;
    std::vector<int> fieldIndexes; // per column
    QMap<int, QString> filters;
    bool filterOn = false;
    // Shown rows: a source row index, or -(level + 1) for a group header of that level whose
    // values are those of the following data row.
    std::vector<int> shown;
    std::vector<int> headerSource; // for header rows: the data row it introduces
};

} // namespace varnel::master::admin
