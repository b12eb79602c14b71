#include "master/ui/admin/TRegApplicationDlg.h"

#include "platform/ui/TreeListWidget.h"
#include "ui_TRegApplicationDlg.h"

namespace varnel::master {

TRegApplicationDlg::TRegApplicationDlg(TMainObject& main, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TRegApplicationDlg>()), viewerLogic(main)
{
    ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    ui->Tree->setColumnHidden(2, true);
    ui->Tree->setColumnHidden(3, true);
    ui->Tree->header()->resizeSection(0, 260);
    connect(ui->CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->DeleteButton, &QPushButton::clicked, this, [this] { viewerLogic.Delete(); });
}

TRegApplicationDlg::~TRegApplicationDlg() = default;

void TRegApplicationDlg::ShowProgramTree(const QString& room)
{
    viewerLogic.load(room);
    const RoomProgramTree& tree = viewerLogic.programTree();
    showTreeList(*ui->Tree, tree.tree, iconsOfIconFiles(tree.icons), 4);
    // The profile folders in bold yellow.
    for (int row = 0; row < ui->Tree->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = ui->Tree->topLevelItem(row);
        QFont font = item->font(0);
        font.setBold(true);
        font.setPointSize(10);
        item->setFont(0, font);
        item->setForeground(0, QColor(Qt::darkYellow));
    }
    ui->Tree->expandAll();
    open();
}

} // namespace varnel::master
