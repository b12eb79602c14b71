#include "master/core/admin/TZEMADODBGridLogic.h"

#include "master/core/Logging.h"

#include <stdexcept>

namespace varnel::master::admin {

TZEMADODBGridLogic::TZEMADODBGridLogic(QObject* parent) : QObject(parent), rowsModel(this) {}

void TZEMADODBGridLogic::setup(const QString& username, const QString& dataPath, const QString& modulName)
{
    OptionsDataEx.setDataPath(dataPath);
    OptionsDataEx.setUsername(username);
    OptionsDataEx.ModulName = modulName;
}

void TZEMADODBGridLogic::unbind()
{
    shownLayout.columns.clear();
    rowsModel.setColumns({});
    rowsModel.setRows({});
}

void TZEMADODBGridLogic::bind(const QString& identName, const QString& keyField, GridRows rows)
{
    unbind();
    OptionsDataEx.IdentName = identName;
    KeyField = keyField;
    rowsModel.setRows(std::move(rows));
    if (!rowsModel.rows().fields.isEmpty())
        LoadLayout();
}

int TZEMADODBGridLogic::rebind(const QString& identName, const QString& keyField, GridRows rows, const QVariant& currentKey)
{
    bind(identName, keyField, std::move(rows));
    const int row = rowsModel.rowOfKey(keyField, currentKey);
    if (row >= 0)
        return row;
    const std::vector<int> shown = rowsModel.dataRows();
    return shown.empty() ? -1 : shown.front();
}

void TZEMADODBGridLogic::LoadLayout()
{
    try {
        if (OptionsDataEx.prepareUserLayoutFile()) {
            ReadLayout();
        } else if (!rowsModel.rows().fields.isEmpty()) {
            BuildColumns();
            WriteLayout();
        }
    } catch (const std::exception& error) {
        // The grid keeps the columns it has; the next change writes the file again.
        qCWarning(masterLog) << "grid layout not read or written:" << error.what();
    }
}

bool TZEMADODBGridLogic::showsEveryField() const
{
    const QStringList& fields = rowsModel.rows().fields;
    if (shownLayout.columns.empty() || shownLayout.columns.size() != std::size_t(fields.size()))
        return false;
    for (const QString& field : fields)
        if (!shownLayout.column(field))
            return false;
    return true;
}

void TZEMADODBGridLogic::ReadLayout(bool force)
{
    const QStringList& fields = rowsModel.rows().fields;
    if (fields.isEmpty() || (!force && showsEveryField()))
        return;
    const QString file = OptionsDataEx.userLayoutFile();
    const IniFile ini = GridLayoutFile::load(file);
    if (!GridLayoutFile::holdsLayout(ini, OptionsDataEx.IdentName, fields.first())) {
        BuildColumns();
        WriteLayout();
        return;
    }
    shownLayout = GridLayoutFile::read(ini, OptionsDataEx.IdentName, fields);
    applyColumns();
}

void TZEMADODBGridLogic::WriteLayout()
{
    const QString file = OptionsDataEx.userLayoutFile();
    if (file.isEmpty())
        return;
    IniFile ini = GridLayoutFile::load(file);
    GridLayoutFile::write(ini, OptionsDataEx.IdentName, shownLayout);
    GridLayoutFile::save(ini, file);
}

void TZEMADODBGridLogic::BuildColumns()
{
    const GridRows& rows = rowsModel.rows();
    shownLayout.columns.clear();
    for (int i = 0; i < rows.fields.size(); ++i) {
        GridColumn c;
        c.FieldName = c.Caption = rows.fields.at(i);
        c.Kind = rows.kinds[std::size_t(i)];
        c.Index = c.ColIndex = i;
        c.Width = std::clamp(rows.sizes[std::size_t(i)], 8, 40) * 7;
        if (c.Kind == GridColumnKind::Currency)
            c.Mask = FloatMask;
        shownLayout.columns.push_back(c);
    }
    applyColumns();
}

void TZEMADODBGridLogic::applyColumns()
{
    rowsModel.setColumns(shownLayout.columns);
    rowsModel.setFilterActive(shownLayout.options.FilterActive);
    emit layoutApplied();
}

void TZEMADODBGridLogic::ApplyDefault()
{
    OptionsDataEx.setStoredUserName(admin::OptionsDataEx::DefaultUser);
    try {
        ReadLayout(true);
    } catch (...) {
        OptionsDataEx.setStoredUserName(OptionsDataEx.Username());
        throw;
    }
    OptionsDataEx.setStoredUserName(OptionsDataEx.Username());
    WriteLayout();
}

void TZEMADODBGridLogic::beginPersonalDefault()
{
    OptionsDataEx.setStoredUserName(admin::OptionsDataEx::DefaultUser);
    ReadLayout(true);
}

void TZEMADODBGridLogic::endPersonalDefault()
{
    try {
        WriteLayout();
    } catch (...) {
        OptionsDataEx.setStoredUserName(OptionsDataEx.Username());
        throw;
    }
    OptionsDataEx.setStoredUserName(OptionsDataEx.Username());
}

QString TZEMADODBGridLogic::propertyTitle() const
{
    return QStringLiteral("Tabelle : ") + OptionsDataEx.IdentName + QStringLiteral(" / Benutzer : ")
        + OptionsDataEx.storedUserName();
}

void TZEMADODBGridLogic::moveColumns(const std::vector<int>& order)
{
    if (order.size() != shownLayout.columns.size())
        return;
    std::vector<GridColumn> moved;
    for (int c : order) {
        if (c < 0 || c >= int(shownLayout.columns.size()))
            return;
        moved.push_back(shownLayout.columns[std::size_t(c)]);
    }
    shownLayout.columns = std::move(moved);
    shownLayout.renumber();
    rowsModel.setColumns(shownLayout.columns);
    emit layoutApplied();
}

void TZEMADODBGridLogic::resizeColumn(int column, int width)
{
    if (column >= 0 && column < int(shownLayout.columns.size()) && width >= 0)
        shownLayout.columns[std::size_t(column)].Width = width;
}

void TZEMADODBGridLogic::sortByColumn(int column, bool addToSort)
{
    if (column < 0 || column >= int(shownLayout.columns.size()))
        return;
    GridColumn& clicked = shownLayout.columns[std::size_t(column)];
    // An unsorted column first sorts ascending, a sorted one turns round.
    const SortState next = clicked.Sorted == SortState::Up ? SortState::Down : SortState::Up;
    if (!addToSort)
        for (GridColumn& c : shownLayout.columns)
            c.Sorted = SortState::None;
    clicked.Sorted = next;
    rowsModel.setColumns(shownLayout.columns);
    rowsModel.setFilterActive(shownLayout.options.FilterActive);
}

void TZEMADODBGridLogic::groupByColumn(int column, bool grouped)
{
    if (column < 0 || column >= int(shownLayout.columns.size()))
        return;
    int levels = 0;
    for (const GridColumn& c : shownLayout.columns)
        levels += c.GroupIndex >= 0;
    GridColumn& g = shownLayout.columns[std::size_t(column)];
    if (grouped && g.GroupIndex < 0) {
        g.GroupIndex = levels;
    } else if (!grouped && g.GroupIndex >= 0) {
        const int level = g.GroupIndex;
        g.GroupIndex = -1;
        for (GridColumn& c : shownLayout.columns)
            if (c.GroupIndex > level)
                --c.GroupIndex;
    }
    rowsModel.setColumns(shownLayout.columns);
    emit layoutApplied();
}

void TZEMADODBGridLogic::setColumnCaption(const QString& field, const QString& caption)
{
    if (GridColumn* c = shownLayout.column(field)) {
        c->Caption = caption;
        rowsModel.setColumns(shownLayout.columns);
        emit layoutApplied();
    }
}

void TZEMADODBGridLogic::setColumnVisible(const QString& field, bool visible)
{
    if (GridColumn* c = shownLayout.column(field)) {
        c->Visible = visible;
        emit layoutApplied();
    }
}

void TZEMADODBGridLogic::setColumnKind(const QString& field, const QString& caption, GridColumnKind kind, const QString& mask)
{
    if (rowsModel.rows().fieldIndex(field) < 0)
        return;
    GridColumn made;
    if (const GridColumn* old = shownLayout.column(field)) {
        made = *old;
        shownLayout.columns.erase(shownLayout.columns.begin() + (old - shownLayout.columns.data()));
    }
    made.FieldName = field;
    made.Caption = caption;
    made.Kind = kind;
    made.Mask = kind == GridColumnKind::Currency ? mask : QString();
    made.Visible = true;
    shownLayout.columns.push_back(made);
    shownLayout.renumber();
    rowsModel.setColumns(shownLayout.columns);
    emit layoutApplied();
}

void TZEMADODBGridLogic::setColumnMask(const QString& field, const QString& mask)
{
    GridColumn* c = shownLayout.column(field);
    if (!c || c->Kind != GridColumnKind::Currency)
        return;
    c->Mask = mask;
    rowsModel.setColumns(shownLayout.columns);
    emit layoutApplied();
}

void TZEMADODBGridLogic::storeColumnKey(const QString& field, const char* key, const QString& value)
{
    const QString file = OptionsDataEx.userLayoutFile();
    if (file.isEmpty())
        return;
    IniFile ini = GridLayoutFile::load(file);
    ini.writeString(GridLayoutFile::columnSection(OptionsDataEx.IdentName, field).toStdString(), key, value.toStdString());
    GridLayoutFile::save(ini, file);
}

void TZEMADODBGridLogic::setOptions(const GridOptions& options)
{
    shownLayout.options = options;
    rowsModel.setFilterActive(options.FilterActive);
    emit layoutApplied();
}

void TZEMADODBGridLogic::setColors(const GridColors& colors)
{
    shownLayout.colors = colors;
    emit layoutApplied();
}

void TZEMADODBGridLogic::setShowSummaryFooter(bool show)
{
    shownLayout.options.ShowSummaryFooter = show;
    if (show && !shownLayout.columns.empty()) {
        GridColumn& first = shownLayout.columns.front();
        first.SummaryFooterField = first.FieldName;
        first.SummaryFooterFormat = QStringLiteral("Anzahl : #,##");
    }
    emit layoutApplied();
}

} // namespace varnel::master::admin
