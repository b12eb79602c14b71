#pragma once
// The client assignment dialog ("GroupUsersDlg", "Gruppen verwalten"): the registered pupil PCs
// with a tick for those the profile controls. Its logic is TGroupUsersLogic. Opened for one use,
// modally; deletes itself when closed.
#include "master/core/admin/TGroupUsersLogic.h"

#include <QDialog>
#include <QIcon>
#include <functional>
#include <memory>

class QTreeWidgetItem;

namespace Ui {
class TGroupUsersDlg;
}

namespace varnel::master {

class TMainObject;

class TGroupUsersDlg : public QDialog {
    Q_OBJECT

public:
    // The columns of `Tree`.
    enum Column { IsChecked = 0, PrgGroup = 1, Sign = 2, GUID = 3 };

    TGroupUsersDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TGroupUsersDlg() override;

    admin::TGroupUsersLogic& logic() { return dialogLogic; }
    void setHelpOpener(std::function<void(const QString&)> opener);
    // Fills the list for this profile and shows the dialog modally (without waiting).
    void OpenGroupUsersDialog(const QString& profileIdent);

private:
    void fillTree();
    void itemChanged(QTreeWidgetItem* item, int column);

    std::unique_ptr<Ui::TGroupUsersDlg> ui;
    admin::TGroupUsersLogic dialogLogic;
    std::function<void(const QString&)> helpOpener;
    QIcon assignedImage, freeImage; // images 0 and 1
};

} // namespace varnel::master
