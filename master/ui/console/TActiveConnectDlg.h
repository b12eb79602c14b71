#pragma once
// The classroom console's window: the profile box, the program list, the quick buttons, the
// client tree and the restriction check list with its apply buttons and popups, and the lock-text
// and browser dialogs, made once with it. It only shows and collects; every command goes to
// TActiveConnectLogic or ConsoleCommands.
#include "master/core/console/ConsoleCommands.h"
#include "master/core/console/TActiveConnectLogic.h"
#include "platform/ui/HelpTopics.h"

#include <QWidget>

#include <array>
#include <memory>

class QMenu;
class QPoint;
class QPushButton;
class QTreeWidgetItem;

namespace Ui {
class TActiveConnectDlg;
}

namespace varnel::master {

class TMainObject;
class TDisableTextDlg;
class TInternetPropsDlg;

class TActiveConnectDlg : public QWidget {
    Q_OBJECT

public:
    explicit TActiveConnectDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TActiveConnectDlg() override;

    TActiveConnectLogic& logic() { return *console; }
    ConsoleCommands& commands() { return *consoleCommands; }
    // The help topics of its dialogs.
    void setHelpOpener(OpenHelpTopic opener);
    // "Sitzplan" is enabled once the live seat plan is there to show.
    void offerSeatPlan(bool offered);

signals:
    void seatPlanRequested();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildSectionList();
    void buildPopups();
    void fillProfiles();
    void fillPrograms();
    void fillTree();
    void showMarks();
    void showQuickButtons();
    void openTreeMessage(int mode);
    void showNode(int index);
    void showChecks();
    void treeSelectionChanged();
    void treeFocusChanged(QTreeWidgetItem* current);
    void sectionItemChanged(QTreeWidgetItem* item);
    // The row under `position` in the list read with all sections expanded, or -1.
    int expandedRowAt(const QPoint& position) const;

    std::unique_ptr<Ui::TActiveConnectDlg> ui;
    TMainObject& central;
    std::unique_ptr<TActiveConnectLogic> console;
    std::unique_ptr<ConsoleCommands> consoleCommands;
    TDisableTextDlg* lockTextDialog = nullptr;
    TInternetPropsDlg* browserDialog = nullptr;
    std::array<QPushButton*, QuickButtonSettings::Count> quickButtons{};
    QMenu* treeMenu = nullptr;
    QMenu* programMenu = nullptr;
    QMenu* internetMenu = nullptr;
    QMenu* messageMenu = nullptr;
    QMenu* sectionMenu = nullptr;
    int sectionMenuRow = -1;
    bool filling = false;
};

} // namespace varnel::master
