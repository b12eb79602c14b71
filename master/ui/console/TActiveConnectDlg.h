#pragma once
// The classroom console's window: the profile box, the program list, the client tree and the
// restriction check list with its apply buttons and popups. It only shows and collects; every
// command goes to TActiveConnectLogic.
#include "master/core/console/TActiveConnectLogic.h"

#include <QWidget>

#include <memory>

class QMenu;
class QPoint;
class QTreeWidgetItem;

namespace Ui {
class TActiveConnectDlg;
}

namespace varnel::master {

class TMainObject;

class TActiveConnectDlg : public QWidget {
    Q_OBJECT

public:
    explicit TActiveConnectDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TActiveConnectDlg() override;

    TActiveConnectLogic& logic() { return *console; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildSectionList();
    void buildPopups();
    void fillProfiles();
    void fillPrograms();
    void fillTree();
    void showNode(int index);
    void showChecks();
    void treeSelectionChanged();
    void treeFocusChanged(QTreeWidgetItem* current);
    void sectionItemChanged(QTreeWidgetItem* item);
    // The row under `position` in the list read with all sections expanded, or -1.
    int expandedRowAt(const QPoint& position) const;

    std::unique_ptr<Ui::TActiveConnectDlg> ui;
    std::unique_ptr<TActiveConnectLogic> console;
    QMenu* treeMenu = nullptr;
    QMenu* sectionMenu = nullptr;
    int sectionMenuRow = -1;
    bool filling = false;
};

} // namespace varnel::master
