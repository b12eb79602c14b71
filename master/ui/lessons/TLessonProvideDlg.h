#pragma once
// The lesson view, page "Durchführung" of the lesson window: the tree of TLessonProvideLogic with
// its level colours and state pictures, its popup menu and its buttons. The commands that work on
// results and reach the tools for one pupil PC are handed on through toolRequested.
#include "master/core/lessons/LessonTreeRow.h"
#include "master/core/lessons/TLessonProvideLogic.h"

#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QMenu;
class QTreeWidgetItem;

namespace Ui {
class TLessonProvideDlg;
}

namespace varnel::master {

class TLessonProvideDlg : public QWidget {
    Q_OBJECT

public:
    // The columns of the tree, named as the view names them.
    enum Column {
        Sign,
        IDent,
        Student,
        ConnectStatusBmp,
        WorkStatusBmp,
        ConnectIP,
        RoomID,
        RoomSign,
        ClassID,
        ClassSign
    };

    explicit TLessonProvideDlg(lessons::TLessonProvideLogic& logic, QWidget* parent = nullptr);
    ~TLessonProvideDlg() override;

    // The page is shown: back to the first row, and the tree read afresh.
    void OpenLessonView();
    // Reads the tree afresh and returns to the focused row.
    void ReloadLessonView();

    QMenu* popupMenu() const { return popup; }
    // The menu item with this text (also in a submenu), for the tests.
    QAction* action(const QString& text) const;
    // The focused row's position in tree order, or -1.
    int focusedPosition() const;
    void focusPosition(int position);

signals:
    void toolRequested(varnel::master::lessons::LessonTool tool, const varnel::master::lessons::LessonTreeRow& row);

private:
    void buildMenu();
    void showTree();
    void showRow(int position);
    void UpdateLessonMenu();
    void requestTool(lessons::LessonTool tool);
    template <typename Command>
    QAction* addItem(QMenu* menu, const QString& text, Command command);

    std::unique_ptr<Ui::TLessonProvideDlg> ui;
    lessons::TLessonProvideLogic& logic;
    std::vector<QTreeWidgetItem*> items; // by position in tree order
    QMenu* popup = nullptr;
    QMenu* results = nullptr;
    QMenu* extended = nullptr;
};

} // namespace varnel::master
