#include "master/ui/admin/TRegApplicationDlg.h"

#include "common/Cp1252.h"
#include "master/ui/ProgramTreeIcons.h"
#include "ui_TRegApplicationDlg.h"

namespace varnel::master {
namespace {

QString wireText(const std::string& text)
{
    return QString::fromStdString(cp1252ToUtf8(text));
}

void addRows(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<TreeNode>& rows, const QList<QIcon>& icons)
{
    for (const auto& row : rows) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        for (int column = 0; column < 4; ++column)
            item->setText(column, wireText(row.value(std::size_t(column))));
        if (row.imageIndex >= 0 && row.imageIndex < icons.size())
            item->setIcon(0, icons[row.imageIndex]);
        if (!parent) { // the profile folders
            QFont font = item->font(0);
            font.setBold(true);
            font.setPointSize(10);
            item->setFont(0, font);
            item->setForeground(0, QColor(Qt::darkYellow));
        }
        addRows(item, tree, row.children, icons);
    }
}

} // namespace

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
    ui->Tree->clear();
    addRows(nullptr, ui->Tree, viewerLogic.programTree().tree.rows, programTreeIcons(viewerLogic.programTree().icons));
    ui->Tree->expandAll();
    open();
}

} // namespace varnel::master
