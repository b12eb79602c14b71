#include "master/ui/lessons/TLessonPrgSearchDlg.h"

#include "master/core/TMainObject.h"
#include "master/core/net/WireText.h"
#include "master/ui/lessons/ProgramIcons.h"

#include "ui_TLessonPrgSearchDlg.h"

#include <functional>

namespace varnel::master {

namespace {

constexpr int CheckColumn = 1;
// A ticked row's background.
const QColor Yellow(Qt::yellow);
// The profile folders' text: the dark yellow of the other program trees, readable on white.
const QColor FolderYellow(Qt::darkYellow);

} // namespace

TLessonPrgSearchDlg::TLessonPrgSearchDlg(TMainObject& main, QWidget* parent)
    : QDialog(parent), ui(new Ui::TLessonPrgSearchDlg), main(main), chooserLogic(main.Connection(), main.DataBaseDir)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    ui->Tree->setColumnHidden(3, true);
    ui->Tree->setColumnHidden(4, true);
    connect(ui->GroupBox, &QComboBox::activated, this, [this](int index) {
        chooserLogic.chooseRoom(index);
        loadPrograms();
    });
    connect(ui->Tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (filling || column != CheckColumn)
            return;
        const auto path = pathOf(item);
        chooserLogic.setChecked(path, item->checkState(CheckColumn) == Qt::Checked);
        const bool on = chooserLogic.isChecked(path);
        filling = true;
        item->setCheckState(CheckColumn, on ? Qt::Checked : Qt::Unchecked);
        for (int c = 0; c < ui->Tree->columnCount(); ++c) {
            item->setBackground(c, on ? QBrush(Yellow) : QBrush());
            if (on)
                item->setForeground(c, QBrush(Qt::black));
        }
        filling = false;
    });
    connect(ui->TakeButton, &QPushButton::clicked, this, &TLessonPrgSearchDlg::take);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->CollapseButton, &QPushButton::clicked, ui->Tree, &QTreeWidget::collapseAll);
    connect(ui->ExpandButton, &QPushButton::clicked, ui->Tree, &QTreeWidget::expandAll);
}

TLessonPrgSearchDlg::~TLessonPrgSearchDlg() = default;

void TLessonPrgSearchDlg::ChoosePrograms(bool several)
{
    answer.clear();
    try {
        chooserLogic.open(several);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
    }
    ui->GroupBox->clear();
    ui->GroupBox->addItems(chooserLogic.rooms());
    ui->GroupBox->setCurrentIndex(chooserLogic.roomIndex());
    loadPrograms();
    open();
}

void TLessonPrgSearchDlg::loadPrograms()
{
    filling = true;
    ui->Tree->clear();
    ui->Tree->setColumnHidden(CheckColumn, !chooserLogic.checkColumnVisible());
    const bool visible = chooserLogic.treeVisible();
    ui->Tree->setVisible(visible);
    ui->NothingLabel->setVisible(!visible);
    const QList<QIcon> icons = ProgramIcons::imageList(chooserLogic.icons());
    std::function<void(const std::vector<TreeNode>&, QTreeWidgetItem*)> add =
        [&](const std::vector<TreeNode>& rows, QTreeWidgetItem* parent) {
            for (const TreeNode& row : rows) {
                auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ui->Tree);
                for (int c : {0, 2, 3, 4})
                    item->setText(c, net::fromWire(row.value(std::size_t(c))));
                if (row.imageIndex >= 0 && row.imageIndex < icons.size())
                    item->setIcon(0, icons[row.imageIndex]);
                if (!parent) {
                    QFont font = item->font(0);
                    font.setBold(true);
                    font.setPointSize(10);
                    item->setFont(0, font);
                    item->setForeground(0, QBrush(FolderYellow));
                }
                // Only rows without children can be checked.
                if (chooserLogic.checkColumnVisible() && row.children.empty())
                    item->setCheckState(CheckColumn, Qt::Unchecked);
                add(row.children, item);
            }
        };
    add(chooserLogic.tree().rows, nullptr);
    ui->Tree->expandAll();
    ui->Tree->resizeColumnToContents(0);
    filling = false;
}

lessons::TLessonPrgSearchLogic::RowPath TLessonPrgSearchDlg::pathOf(const QTreeWidgetItem* item) const
{
    lessons::TLessonPrgSearchLogic::RowPath path;
    for (auto* row = const_cast<QTreeWidgetItem*>(item); row; row = row->parent())
        path.insert(path.begin(), row->parent() ? row->parent()->indexOfChild(row) : ui->Tree->indexOfTopLevelItem(row));
    return path;
}

QTreeWidgetItem* TLessonPrgSearchDlg::item(const lessons::TLessonPrgSearchLogic::RowPath& path) const
{
    QTreeWidgetItem* found = nullptr;
    for (int index : path)
        found = found ? found->child(index) : ui->Tree->topLevelItem(index);
    return found;
}

void TLessonPrgSearchDlg::take()
{
    // A check the teacher is still editing counts: the tree holds it already.
    const QTreeWidgetItem* current = ui->Tree->currentItem();
    answer = chooserLogic.choice(current ? pathOf(current) : lessons::TLessonPrgSearchLogic::RowPath{});
    accept();
}

} // namespace varnel::master
