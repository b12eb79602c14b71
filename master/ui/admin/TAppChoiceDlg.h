#pragma once
// The program choice dialog ("Registrierte Programme", "Registrierte Programmsuchwege"), opened
// maximised: the room's program tree with a tick "OK" on each shortcut that the profile's start
// menu holds. Its logic is TAppChoiceLogic. Opened for one use, modally; deletes itself when closed.
#include "master/core/admin/TAppChoiceLogic.h"
#include "master/ui/admin/QtIconConverter.h"

#include <QDialog>
#include <memory>
#include <vector>

class QTreeWidgetItem;

namespace Ui {
class TAppChoiceDlg;
}

namespace varnel::master {

class TMainObject;

class TAppChoiceDlg : public QDialog {
    Q_OBJECT

public:
    TAppChoiceDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TAppChoiceDlg() override;

    admin::TAppChoiceLogic& logic() { return dialogLogic; }
    // Loads the room's tree for a copy of the profile's record and shows the dialog modally and
    // maximised (without waiting).
    void OpenAppChoiceDialog(const db::TRoule& roule);
    // The tree item of the logic's row `index`.
    QTreeWidgetItem* itemOf(int index) const { return items.at(std::size_t(index)); }

private:
    void fillTree();
    void paintRow(int index);
    void itemChanged(QTreeWidgetItem* item, int column);

    std::unique_ptr<Ui::TAppChoiceDlg> ui;
    QtIconConverter converter;
    admin::TAppChoiceLogic dialogLogic;
    std::vector<QTreeWidgetItem*> items;
};

} // namespace varnel::master
