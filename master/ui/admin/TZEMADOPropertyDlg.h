#pragma once
// The layout property dialog of the own data grid ("Tabelleneigenschaften"): colours, fonts,
// display options and the column list of the grid's user layout file. Every change applies to the
// grid at once; captions and visibility are stored in the file at once, the rest when the grid
// writes its layout after the dialog has closed. Deletes itself when closed.
#include "master/core/UserPrompt.h"
#include "master/core/admin/TZEMADODBGridLogic.h"

#include <QDialog>
#include <memory>

class QPushButton;
class QTreeWidgetItem;

namespace Ui {
class TZEMADOPropertyDlg;
}

namespace varnel::master {

class TZEMADOPropertyDlg : public QDialog {
    Q_OBJECT

public:
    // Tree columns.
    enum { FieldNameColumn, FieldCaptionColumn, FieldVisibleColumn, FieldMaskColumn, FieldFormatColumn };

    TZEMADOPropertyDlg(admin::TZEMADODBGridLogic& grid, UserPrompt& prompt, QWidget* parent = nullptr);
    ~TZEMADOPropertyDlg() override;

    void setTitleLine(const QString& text);

private:
    void loadPages();
    void loadColumns();
    void showColors();
    void chooseColor(int which);
    void chooseFont(bool header);
    void optionsChanged();
    void cellChanged(QTreeWidgetItem* item, int column);
    void kindChosen(QTreeWidgetItem* item, int choice);
    void guarded(const std::function<void()>& step);

    std::unique_ptr<Ui::TZEMADOPropertyDlg> ui;
    admin::TZEMADODBGridLogic& grid;
    UserPrompt& prompt;
    bool loading = false;
};

} // namespace varnel::master
