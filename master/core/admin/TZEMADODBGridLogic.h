#pragma once
// The own data grid without its widget: where its layout is kept (`OptionsDataEx`), the layout it
// shows, and its rows as a table model. A list window binds it in one call on every reload;
// the layout is then read from the teacher's layout file (or a copy of a default one), or built
// from the fields and written. Column moves, sizes and sorts change the layout, which the widget
// writes once when the teacher's drag has ended. The grid never writes a row. Main thread only.
#include "master/core/admin/GridLayout.h"
#include "master/core/admin/GridModel.h"
#include "master/core/admin/OptionsDataEx.h"

#include <QObject>

namespace varnel::master::admin {

class TZEMADODBGridLogic : public QObject {
    Q_OBJECT

public:
    explicit TZEMADODBGridLogic(QObject* parent = nullptr);

    admin::OptionsDataEx OptionsDataEx; // where the layout is kept
    QString KeyField;

    GridModel& model() { return rowsModel; }
    const GridModel& model() const { return rowsModel; }
    const GridLayout& layout() const { return shownLayout; }
    GridLayout& layout() { return shownLayout; }

    // Once, when the list window is made: the teacher's login name, the data folder, the module word.
    void setup(const QString& username, const QString& dataPath, const QString& modulName);
    // On every reload, in place of unbinding, removing the columns, setting ident and key, and
    // binding the reopened query: the rows of this list, its layout loaded.
    void bind(const QString& identName, const QString& keyField, GridRows rows);
    // `bind`, then the row to show as current: the row whose `keyField` holds `currentKey` (the
    // key of the row that was current), else the first shown row (-1 for an empty list).
    int rebind(const QString& identName, const QString& keyField, GridRows rows, const QVariant& currentKey);
    // Unbinds the rows and removes the columns.
    void unbind();

    // Copies a default layout into place when needed and reads it, or builds the columns from the
    // fields and writes them. Swallows every error.
    void LoadLayout();
    // Applies the user layout file. With `force` also when the grid already shows a column per field.
    // Throws std::runtime_error when the file cannot be read or written.
    void ReadLayout(bool force = false);
    // Writes the layout into the user layout file; nothing without a data folder. Throws
    // std::runtime_error when the file cannot be written.
    void WriteLayout();
    // One column per field, in field order, of the field's kind.
    void BuildColumns();

    // "Standardeigenschaften setzen": the teacher's personal default layout (built from the fields
    // and stored when there is none) is read and becomes the teacher's layout.
    void ApplyDefault();
    // Ctrl+Alt+F5: the personal default layout is shown and edited until endPersonalDefault, which
    // writes it and returns to the teacher's own layout file name.
    void beginPersonalDefault();
    void endPersonalDefault();
    // Title line of the property dialog: "Tabelle : <ident> / Benutzer : <stored user name>".
    QString propertyTitle() const;

    // The teacher changed the grid: the new order of the columns (the model's column numbers in
    // their new order), a column's width, a sort by a header click (with Ctrl: one more sort
    // column), a column grouped or ungrouped. None writes the file: call WriteLayout when the
    // gesture has ended.
    void moveColumns(const std::vector<int>& order);
    void resizeColumn(int column, int width);
    void sortByColumn(int column, bool addToSort);
    void groupByColumn(int column, bool grouped);
    // Changes that the property dialog makes to one column: caption, visibility, kind (which
    // moves the column to the end, with the kind's display format for a currency column), and a
    // currency column's display format.
    void setColumnCaption(const QString& field, const QString& caption);
    void setColumnVisible(const QString& field, bool visible);
    void setColumnKind(const QString& field, const QString& caption, GridColumnKind kind, const QString& mask);
    void setColumnMask(const QString& field, const QString& mask);
    // Writes one key of a column's section into the user layout file at once: the property dialog
    // stores captions and visibility there, also for columns the grid does not show. Throws
    // std::runtime_error when the file cannot be written.
    void storeColumnKey(const QString& field, const char* key, const QString& value);
    // Options and colours changed by the property dialog.
    void setOptions(const GridOptions& options);
    void setColors(const GridColors& colors);
    // "Datensatz Zählung zeigen": the footer with a count under the first column.
    void setShowSummaryFooter(bool show);

signals:
    // The layout changed as a whole (colours, fonts, options, columns): the widget applies it.
    void layoutApplied();

private:
    void applyColumns();
    bool showsEveryField() const;

    GridModel rowsModel;
    GridLayout shownLayout;
};

} // namespace varnel::master::admin
