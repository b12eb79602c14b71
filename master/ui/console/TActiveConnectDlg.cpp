#include "master/ui/console/TActiveConnectDlg.h"

#include "master/core/TMainObject.h"
#include "ui_TActiveConnectDlg.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace varnel::master {

namespace {

constexpr int NodeIndexRole = Qt::UserRole;
constexpr int ListIndexRole = Qt::UserRole + 1;

// Image 0 (online) and image 1 (offline) of the tree's rows.
QIcon stateIcon(bool online)
{
    QPixmap lamp(12, 12);
    lamp.fill(Qt::transparent);
    QPainter painter(&lamp);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(online ? QColor(40, 170, 60) : QColor(150, 150, 150));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(lamp);
}

} // namespace

TActiveConnectDlg::TActiveConnectDlg(TMainObject& main, QWidget* parent)
    : QWidget(parent), ui(new Ui::TActiveConnectDlg), console(std::make_unique<TActiveConnectLogic>(main))
{
    ui->setupUi(this);
    buildSectionList();
    buildPopups();

    connect(console.get(), &TActiveConnectLogic::profilesChanged, this, &TActiveConnectDlg::fillProfiles);
    connect(console.get(), &TActiveConnectLogic::programsChanged, this, &TActiveConnectDlg::fillPrograms);
    connect(console.get(), &TActiveConnectLogic::treeReset, this, &TActiveConnectDlg::fillTree);
    connect(console.get(), &TActiveConnectLogic::nodeChanged, this, &TActiveConnectDlg::showNode);
    connect(console.get(), &TActiveConnectLogic::onlineStateChanged, this, [this] {
        for (int i = 0; i < ui->Tree->topLevelItemCount(); ++i)
            showNode(i);
    });
    connect(console.get(), &TActiveConnectLogic::checksChanged, this, &TActiveConnectDlg::showChecks);

    connect(ui->RouleBox, &QComboBox::activated, console.get(), &TActiveConnectLogic::ChooseProfile);
    connect(ui->ListView1, &QListWidget::currentRowChanged, console.get(), &TActiveConnectLogic::selectProgram);
    connect(ui->Tree, &QTreeWidget::itemSelectionChanged, this, &TActiveConnectDlg::treeSelectionChanged);
    connect(ui->Tree, &QTreeWidget::currentItemChanged, this, &TActiveConnectDlg::treeFocusChanged);
    connect(ui->SectionList, &QTreeWidget::itemChanged, this, &TActiveConnectDlg::sectionItemChanged);

    connect(ui->ActivateButton, &QPushButton::clicked, console.get(), &TActiveConnectLogic::ActivateMarked);
    connect(ui->ActivateAllButton, &QPushButton::clicked, console.get(), &TActiveConnectLogic::ActivateAll);
    connect(ui->LiftButton, &QPushButton::clicked, console.get(), &TActiveConnectLogic::LiftMarked);
    connect(ui->LiftAllButton, &QPushButton::clicked, console.get(), &TActiveConnectLogic::LiftAll);
    connect(ui->ProfileDeleteButton, &QPushButton::clicked, console.get(), &TActiveConnectLogic::DeleteProfile);
}

TActiveConnectDlg::~TActiveConnectDlg() = default;

void TActiveConnectDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    console->LoadProfiles();
}

void TActiveConnectDlg::buildSectionList()
{
    QList<QTreeWidgetItem*> sections;
    for (int section = 0; section < int(SectionListSectionSizes.size()); ++section) {
        auto* header = new QTreeWidgetItem(QStringList{TActiveConnectLogic::SectionCaptions[section]});
        header->setFlags(Qt::ItemIsEnabled);
        for (int item = 0; item < SectionListSectionSizes[section]; ++item)
            header->addChild(new QTreeWidgetItem());
        sections << header;
    }
    for (const RestrictionInfo& info : restrictionTable()) {
        QTreeWidgetItem* item = sections[info.section]->child(info.item);
        item->setText(0, QString::fromUtf8(info.caption.data(), qsizetype(info.caption.size())));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setData(0, ListIndexRole, sectionListIndex(info.section, info.item));
        item->setCheckState(0, Qt::Unchecked);
    }
    ui->SectionList->addTopLevelItems(sections);
    ui->SectionList->expandAll();
}

void TActiveConnectDlg::buildPopups()
{
    treeMenu = new QMenu(this);
    treeMenu->addAction(QStringLiteral("für markierte Benutzer Restriktionen aktivieren"), console.get(),
        &TActiveConnectLogic::ActivateMarked);
    treeMenu->addAction(
        QStringLiteral("Restriktionen für alle aktivieren"), console.get(), &TActiveConnectLogic::ActivateAll);
    treeMenu->addAction(QStringLiteral("für markierte Benutzer Restriktionen deaktivieren"), console.get(),
        &TActiveConnectLogic::LiftMarked);
    treeMenu->addAction(
        QStringLiteral("Restriktionen für alle deaktivieren"), console.get(), &TActiveConnectLogic::LiftAll);
    connect(ui->Tree, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& position) { treeMenu->popup(ui->Tree->viewport()->mapToGlobal(position)); });

    sectionMenu = new QMenu(this);
    sectionMenu->addAction(QStringLiteral("Alle dieser Sektion setzen"), this,
        [this] { console->SetSectionAtRow(sectionMenuRow, true); });
    sectionMenu->addAction(QStringLiteral("Alle dieser Sektion aufheben"), this,
        [this] { console->SetSectionAtRow(sectionMenuRow, false); });
    sectionMenu->addAction(QStringLiteral("Alle Sektionen minimieren"), ui->SectionList, &QTreeWidget::collapseAll);
    sectionMenu->addAction(QStringLiteral("Alle Sektionen expandieren"), ui->SectionList, &QTreeWidget::expandAll);
    connect(ui->SectionList, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        sectionMenuRow = expandedRowAt(position);
        sectionMenu->popup(ui->SectionList->viewport()->mapToGlobal(position));
    });
}

int TActiveConnectDlg::expandedRowAt(const QPoint& position) const
{
    // Counted as if every section were expanded, from the item actually under the pointer, so a
    // collapsed section above it does not shift the row into another section.
    QTreeWidgetItem* item = ui->SectionList->itemAt(position);
    if (!item)
        return -1;
    QTreeWidgetItem* header = item->parent() ? item->parent() : item;
    int row = 0;
    for (int section = 0; section < ui->SectionList->indexOfTopLevelItem(header); ++section)
        row += 1 + SectionListSectionSizes[section];
    return item->parent() ? row + 1 + header->indexOfChild(item) : row;
}

void TActiveConnectDlg::fillProfiles()
{
    const QSignalBlocker blocker(ui->RouleBox);
    ui->RouleBox->clear();
    for (const ProfileEntry& entry : console->profiles())
        ui->RouleBox->addItem(entry.name, entry.ident);
    ui->RouleBox->setCurrentIndex(console->currentProfile());
}

void TActiveConnectDlg::fillPrograms()
{
    const QSignalBlocker blocker(ui->ListView1);
    ui->ListView1->clear();
    for (const ProgramEntry& program : console->programs()) {
        QPixmap icon;
        icon.loadFromData(program.icon);
        auto* item = new QListWidgetItem(QIcon(icon), program.displayName, ui->ListView1);
        item->setToolTip(program.link);
    }
}

void TActiveConnectDlg::fillTree()
{
    filling = true;
    ui->TopPanel->setVisible(console->topPanelVisible());
    ui->Tree->clear();
    const auto& nodes = console->nodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        auto* item = new QTreeWidgetItem(ui->Tree);
        item->setData(0, NodeIndexRole, int(i));
        showNode(int(i));
    }
    if (console->focusedNode() >= 0)
        ui->Tree->setCurrentItem(ui->Tree->topLevelItem(console->focusedNode()));
    for (std::size_t i = 0; i < nodes.size(); ++i)
        ui->Tree->topLevelItem(int(i))->setSelected(nodes[i].marked);
    filling = false;
}

void TActiveConnectDlg::showNode(int index)
{
    QTreeWidgetItem* item = ui->Tree->topLevelItem(index);
    if (!item || std::size_t(index) >= console->nodes().size())
        return;
    const ClientNode& node = console->nodes()[index];
    item->setText(0, node.GroupSign);
    item->setText(1, node.UserSign);
    item->setText(2, node.PCUserSign);
    item->setText(3, node.RouleSign);
    item->setIcon(0, stateIcon(node.online));
}

void TActiveConnectDlg::showChecks()
{
    const QSignalBlocker blocker(ui->SectionList);
    const TActiveConnectLogic::Checks& checks = console->checks();
    for (int section = 0; section < ui->SectionList->topLevelItemCount(); ++section) {
        QTreeWidgetItem* header = ui->SectionList->topLevelItem(section);
        for (int i = 0; i < header->childCount(); ++i) {
            QTreeWidgetItem* item = header->child(i);
            item->setCheckState(0, checks[item->data(0, ListIndexRole).toInt()] ? Qt::Checked : Qt::Unchecked);
        }
    }
}

void TActiveConnectDlg::treeSelectionChanged()
{
    if (filling)
        return;
    for (int i = 0; i < ui->Tree->topLevelItemCount(); ++i)
        console->setMarked(i, ui->Tree->topLevelItem(i)->isSelected());
}

void TActiveConnectDlg::treeFocusChanged(QTreeWidgetItem* current)
{
    if (!filling && current)
        console->ShowNodeFlags(ui->Tree->indexOfTopLevelItem(current));
}

void TActiveConnectDlg::sectionItemChanged(QTreeWidgetItem* item)
{
    const QVariant index = item->data(0, ListIndexRole);
    if (index.isValid())
        console->setCheckedAt(index.toInt(), item->checkState(0) == Qt::Checked);
}

} // namespace varnel::master
