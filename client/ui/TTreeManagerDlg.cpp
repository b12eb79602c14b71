#include "client/ui/TTreeManagerDlg.h"

#include "client/core/TreeManager.h"
#include "common/Cp1252.h"
#include "ui_TTreeManagerDlg.h"

#include <algorithm>

namespace varnel::client {

namespace {

QTreeWidgetItem* itemOf(const TreeNode& node)
{
    auto* item = new QTreeWidgetItem;
    for (std::size_t column = 0; column < node.values.size(); ++column)
        item->setText(int(column), QString::fromStdString(cp1252ToUtf8(node.values[column])));
    for (const TreeNode& child : node.children)
        item->addChild(itemOf(child));
    return item;
}

} // namespace

TTreeManagerDlg::TTreeManagerDlg(const TreeManager& documents, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , ui(new Ui::TTreeManagerDlg)
    , documents_(documents)
{
    ui->setupUi(this);
}

TTreeManagerDlg::~TTreeManagerDlg() = default;

void TTreeManagerDlg::fill(QTreeWidget& view, const TreeList& tree)
{
    view.clear();
    int columns = view.columnCount();
    for (const TreeNode& row : tree.rows) {
        columns = std::max(columns, int(row.values.size()));
        view.addTopLevelItem(itemOf(row));
    }
    view.setColumnCount(columns);
    view.expandAll();
}

void TTreeManagerDlg::showDocuments()
{
    fill(*ui->RestrictTree, documents_.RestrictTree);
    fill(*ui->RunningTree, documents_.RunningTree);
    fill(*ui->LessonTree, documents_.LessonTree);
    fill(*ui->PrgTree, documents_.PrgTree);
    show();
    raise();
}

} // namespace varnel::client
