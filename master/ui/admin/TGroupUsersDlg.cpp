#include "master/ui/admin/TGroupUsersDlg.h"

#include "ui_TGroupUsersDlg.h"

#include <QPainter>
#include <QSignalBlocker>

namespace varnel::master {

namespace {

// Image 0 (assigned: a green tick) and image 1 (not assigned: a grey dash) of the dialog's list.
QIcon tickImage(bool assigned)
{
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(assigned ? QColor(30, 150, 50) : QColor(150, 150, 150), 2.5));
    if (assigned)
        painter.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
    else
        painter.drawLine(QPointF(4, 8), QPointF(12, 8));
    return QIcon(image);
}

} // namespace

TGroupUsersDlg::TGroupUsersDlg(TMainObject& main, QWidget* parent)
    : QDialog(parent), ui(new Ui::TGroupUsersDlg), dialogLogic(main), assignedImage(tickImage(true)),
      freeImage(tickImage(false))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    ui->Tree->setColumnHidden(GUID, true);
    connect(ui->Tree, &QTreeWidget::itemChanged, this, &TGroupUsersDlg::itemChanged);
    connect(ui->SaveButton, &QPushButton::clicked, this, [this] {
        if (dialogLogic.Save())
            accept();
    });
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->HelpButton, &QPushButton::clicked, this, [this] {
        if (helpOpener)
            helpOpener(admin::TGroupUsersLogic::HelpTopic);
    });
    ui->HelpButton->setEnabled(false);
}

TGroupUsersDlg::~TGroupUsersDlg() = default;

void TGroupUsersDlg::setHelpOpener(std::function<void(const QString&)> opener)
{
    helpOpener = std::move(opener);
    ui->HelpButton->setEnabled(bool(helpOpener));
}

void TGroupUsersDlg::OpenGroupUsersDialog(const QString& profileIdent)
{
    dialogLogic.open(profileIdent);
    fillTree();
    open();
}

void TGroupUsersDlg::fillTree()
{
    const QSignalBlocker blocker(ui->Tree);
    ui->Tree->clear();
    for (const auto& row : dialogLogic.rows()) {
        auto* item = new QTreeWidgetItem(ui->Tree, QStringList{QString(), row.room, row.sign, row.clientIdent});
        // Only the tick can be changed.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(IsChecked, row.assigned ? Qt::Checked : Qt::Unchecked);
        item->setIcon(IsChecked, row.assigned ? assignedImage : freeImage);
    }
    for (int column : {PrgGroup, Sign})
        ui->Tree->resizeColumnToContents(column);
}

void TGroupUsersDlg::itemChanged(QTreeWidgetItem* item, int column)
{
    if (column != IsChecked)
        return;
    const bool on = item->checkState(IsChecked) == Qt::Checked;
    dialogLogic.setAssigned(ui->Tree->indexOfTopLevelItem(item), on);
    const QSignalBlocker blocker(ui->Tree);
    item->setIcon(IsChecked, on ? assignedImage : freeImage);
}

} // namespace varnel::master
