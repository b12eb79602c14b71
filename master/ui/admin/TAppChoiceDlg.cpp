#include "master/ui/admin/TAppChoiceDlg.h"

#include "ui_TAppChoiceDlg.h"

#include <QPixmap>
#include <QSignalBlocker>

namespace varnel::master {

namespace {

constexpr int RowRole = Qt::UserRole;
using Logic = admin::TAppChoiceLogic;

} // namespace

TAppChoiceDlg::TAppChoiceDlg(TMainObject& main, QWidget* parent)
    : QDialog(parent), ui(new Ui::TAppChoiceDlg), dialogLogic(main, converter)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    ui->Tree->setColumnHidden(Logic::NodeValue, true);
    ui->Tree->setColumnHidden(Logic::ImageValue, true);
    connect(ui->Tree, &QTreeWidget::itemChanged, this, &TAppChoiceDlg::itemChanged);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->ApplyButton, &QPushButton::clicked, this, [this] {
        if (dialogLogic.Apply())
            accept();
    });
    connect(ui->CollapseButton, &QPushButton::clicked, ui->Tree, &QTreeWidget::collapseAll);
    connect(ui->ExpandButton, &QPushButton::clicked, ui->Tree, &QTreeWidget::expandAll);
}

TAppChoiceDlg::~TAppChoiceDlg() = default;

void TAppChoiceDlg::OpenAppChoiceDialog(const db::TRoule& roule)
{
    dialogLogic.open(roule);
    ui->GroupLabel->setText(dialogLogic.groupLabel());
    ui->RuleLabel->setText(dialogLogic.ruleLabel());
    // A room without a program tree: how to get one, and nothing to take over.
    ui->NoTreeHint->setText(dialogLogic.noTreeHint());
    ui->NoTreeHint->setVisible(!dialogLogic.noTreeHint().isEmpty());
    ui->ApplyButton->setEnabled(dialogLogic.noTreeHint().isEmpty());
    fillTree();
    setWindowState(windowState() | Qt::WindowMaximized);
    open();
}

void TAppChoiceDlg::fillTree()
{
    const QSignalBlocker blocker(ui->Tree);
    ui->Tree->clear();
    items.clear();
    for (int i = 0; i < dialogLogic.rowCount(); ++i) {
        const int parent = dialogLogic.parentOf(i);
        auto* item = parent < 0 ? new QTreeWidgetItem(ui->Tree) : new QTreeWidgetItem(items[std::size_t(parent)]);
        items.push_back(item);
        for (int column : {Logic::NameValue, Logic::LinkValue, Logic::NodeValue, Logic::ImageValue})
            item->setText(column, dialogLogic.value(i, column));
        item->setData(0, RowRole, i);
        bool isNumber = false;
        const int image = dialogLogic.value(i, Logic::ImageValue).toInt(&isNumber);
        if (isNumber && image >= 0 && image < dialogLogic.icons().size()) {
            QPixmap icon;
            icon.loadFromData(dialogLogic.icons()[image]);
            item->setIcon(0, QIcon(icon));
        }
        // Only shortcuts, the rows without children, can be ticked.
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (dialogLogic.canCheck(i)) {
            flags |= Qt::ItemIsUserCheckable;
            item->setCheckState(Logic::OkValue, dialogLogic.isChecked(i) ? Qt::Checked : Qt::Unchecked);
        }
        item->setFlags(flags);
        paintRow(i);
    }
    ui->Tree->expandAll();
    ui->Tree->resizeColumnToContents(Logic::NameValue);
}

void TAppChoiceDlg::paintRow(int index)
{
    QTreeWidgetItem* item = items[std::size_t(index)];
    const bool ticked = dialogLogic.isChecked(index);
    for (int column = 0; column < ui->Tree->columnCount(); ++column) {
        QFont font = ui->Tree->font();
        QBrush text, background;
        if (dialogLogic.parentOf(index) < 0) {
            // Top-level rows: bold, size 10, in yellow.
            font.setBold(true);
            font.setPointSize(10);
            text = QColor(Qt::darkYellow);
        }
        if (ticked) {
            text = QColor(Qt::black);
            background = QColor(Qt::yellow);
        }
        item->setFont(column, font);
        item->setForeground(column, text);
        item->setBackground(column, background);
    }
}

void TAppChoiceDlg::itemChanged(QTreeWidgetItem* item, int column)
{
    if (column != Logic::OkValue)
        return;
    const int index = item->data(0, RowRole).toInt();
    dialogLogic.setChecked(index, item->checkState(Logic::OkValue) == Qt::Checked);
    const QSignalBlocker blocker(ui->Tree);
    paintRow(index);
}

} // namespace varnel::master
