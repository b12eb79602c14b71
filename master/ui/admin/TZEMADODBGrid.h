#pragma once
// The master's own data grid: a table view over the grid logic's rows with the teacher's layout
// (colours, fonts, options, columns), a group panel, a filter bar, a count footer, incremental
// search by typing, and the fixed popup of twelve items. The first five popup commands reach the
// owning window through signals; the last four run their built-in action (layout dialog, default
// layout, export, print) unless the window connects their signal. Moving, sizing or sorting a
// column writes the layout file once, when the teacher's drag or click has ended. Ctrl+Alt+F5
// edits the teacher's personal default layout; it is recognised by the F5 key itself, as X maps
// the combination to a terminal switch.
#include "master/core/UserPrompt.h"
#include "master/core/admin/TZEMADODBGridLogic.h"

#include "platform/ProgramStarter.h"

#include <QIcon>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QComboBox;
class QMenu;
class QAction;
class QTableView;

namespace varnel::master {

class TZEMADODBGrid : public QWidget {
    Q_OBJECT

public:
    // The popup's twelve items, separators included, in their order.
    enum class PopUpItem { New, Edit, Delete, GetBack, Cancel, Propertys, Default, SaveAs, Print };
    static constexpr int PopUpCommandCount = 9;
    static constexpr int PopUpItemCount = 12;

    // `OptionsPopUp`: visibility, image index and caption of each popup command; every change
    // applies to its menu item at once.
    class TOptionsPopUp {
    public:
        explicit TOptionsPopUp(TZEMADODBGrid& grid) : grid(grid) {}
        void setVisible(PopUpItem item, bool visible);
        void setImgIdx(PopUpItem item, int index);
        void setCaption(PopUpItem item, const QString& caption);
        bool visible(PopUpItem item) const;
        int imgIdx(PopUpItem item) const;
        QString caption(PopUpItem item) const;

    private:
        TZEMADODBGrid& grid;
    };

    // `prompt` shows errors; `starter` opens the print file with the desktop's default application.
    TZEMADODBGrid(UserPrompt& prompt, ProgramStarter& starter, QWidget* parent = nullptr);
    ~TZEMADODBGrid() override;

    admin::TZEMADODBGridLogic& logic() { return gridLogic; }
    admin::OptionsDataEx& OptionsDataEx() { return gridLogic.OptionsDataEx; }
    TOptionsPopUp& OptionsPopUp() { return popUpOptions; }
    QTableView* view() const { return table; }
    QMenu* popUpMenu() const { return menu; }
    QAction* popUpAction(PopUpItem item) const { return actions[std::size_t(item)]; }
    // The popup's images, indexed by the image indexes (the window's own list may replace them).
    void setImages(const QList<QIcon>& images);

    // The two-step binding as one call (see TZEMADODBGridLogic::bind); the row whose key field
    // holds `currentKey` becomes current (else the first).
    void bind(const QString& identName, const QString& keyField, admin::GridRows rows, const QVariant& currentKey = {});
    // The shown row that is current (-1 without one) and its value of a field.
    int currentRow() const;
    QVariant currentValue(const QString& field) const;
    void setCurrentRow(int row);

    // The built-in actions, also for windows that call them from their own handlers.
    void editProperties();
    void applyDefault();
    void saveAs();
    void print();
    void editPersonalDefault();
    // Runs one of the popup's commands as a click does.
    void runPopUp(PopUpItem item);

    // The incremental search text being typed ("" when none).
    QString searchText() const { return search; }

signals:
    void PopUpNewClick();
    void PopUpEditClick();
    void PopUpDeleteClick();
    void PopUpGetBackClick();
    void PopUpCancelClick();
    void PopUpPropertyClick();
    void PopUpDefaultClick();
    void PopUpSaveAsClick();
    void PopUpPrintClick();
    // The current row changed (also after a reload).
    void currentRowChanged(int row);
    void rowDoubleClicked(int row);
    // The layout file was written after a change of the teacher's (tests count these).
    void layoutWritten();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TerminalSwitchFilter;
    void applyLayout();
    void writeLayoutReporting();
    void headerReleased();
    void sortClicked(int column);
    bool handleKey(class QKeyEvent* event);
    void showSearch();
    void showFooter();
    void refreshGroupPanel();
    void showSortIndicator();
    void showMenu(const QPoint& at);
    bool signalConnected(PopUpItem item) const;
    // The property dialog for the grid; `afterClose` writes what it changed.
    void openPropertyDialog(std::function<void()> afterClose);

    UserPrompt& prompt;
    ProgramStarter& starter;
    admin::TZEMADODBGridLogic gridLogic;
    TOptionsPopUp popUpOptions;
    QTableView* table;
    QLabel* groupPanel;
    QWidget* filterBar;
    QComboBox* filterColumn;
    QLineEdit* filterText;
    QLabel* searchLabel;
    QLabel* footer;
    QMenu* menu;
    std::array<QAction*, PopUpCommandCount> actions{};
    std::array<int, PopUpCommandCount> imageIndexes{};
    QList<QIcon> images;
    QString search;
    bool applying = false;    // the layout is being applied: header signals are ours
    bool headerDirty = false; // a section was moved or sized since the button went down
    int groupColumnForMenu = -1;
    std::unique_ptr<TerminalSwitchFilter> terminalSwitch;
};

} // namespace varnel::master
