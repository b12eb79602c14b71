#include "master/ui/console/TActiveConnectDlg.h"

#include "master/core/TMainObject.h"
#include "master/ui/console/TDisableTextDlg.h"
#include "master/ui/console/TInternetPropsDlg.h"
#include "platform/ui/PlainText.h"
#include "ui_TActiveConnectDlg.h"

#include <QCursor>
#include <QEvent>
#include <QPointer>

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace varnel::master {

namespace {

constexpr int NodeIndexRole = Qt::UserRole;
constexpr int ListIndexRole = Qt::UserRole + 1;

// A round lamp of this colour: the tree's online state, the quick buttons' lit state.
QIcon lampIcon(const QColor& colour)
{
    QPixmap lamp(12, 12);
    lamp.fill(Qt::transparent);
    QPainter painter(&lamp);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(lamp);
}

// Image 0 (online) and image 1 (offline) of the tree's rows.
QIcon stateIcon(bool online)
{
    return lampIcon(online ? QColor(40, 170, 60) : QColor(150, 150, 150));
}

} // namespace

TActiveConnectDlg::TActiveConnectDlg(TMainObject& main, QWidget* parent)
    : QWidget(parent), ui(new Ui::TActiveConnectDlg), central(main), console(std::make_unique<TActiveConnectLogic>(main))
{
    ui->setupUi(this);
    consoleCommands = std::make_unique<ConsoleCommands>(main, *console);
    lockTextDialog = new TDisableTextDlg(main, this);
    browserDialog = new TInternetPropsDlg(main, this);
    quickButtons = {ui->F1Button, ui->F2Button, ui->F3Button, ui->F4Button};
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
    connect(ui->SeatPlanButton, &QPushButton::clicked, this, &TActiveConnectDlg::seatPlanRequested);
    connect(ui->ListView1, &QListWidget::currentRowChanged, console.get(), &TActiveConnectLogic::selectProgram);
    connect(ui->Tree, &QTreeWidget::itemSelectionChanged, this, &TActiveConnectDlg::treeSelectionChanged);
    connect(ui->Tree, &QTreeWidget::currentItemChanged, this, &TActiveConnectDlg::treeFocusChanged);
    connect(ui->SectionList, &QTreeWidget::itemChanged, this, &TActiveConnectDlg::sectionItemChanged);

    connect(ui->ActivateButton, &QPushButton::clicked, console.get(), &TActiveConnectLogic::ActivateMarked);
    connect(ui->ActivateAllButton, &QPushButton::clicked, console.get(), &TActiveConnectLogic::ActivateAll);
    connect(ui->LiftButton, &QPushButton::clicked, console.get(), &TActiveConnectLogic::LiftMarked);
    connect(ui->LiftAllButton, &QPushButton::clicked, console.get(), &TActiveConnectLogic::LiftAll);
    connect(ui->ProfileNewButton, &QPushButton::clicked, console.get(), &TActiveConnectLogic::NewProfile);
    connect(ui->ProfileEditButton, &QPushButton::clicked, console.get(), &TActiveConnectLogic::EditProfile);
    connect(ui->ProfileDeleteButton, &QPushButton::clicked, console.get(), &TActiveConnectLogic::DeleteProfile);

    ConsoleCommands* commands = consoleCommands.get();
    connect(console.get(), &TActiveConnectLogic::marksChanged, this, &TActiveConnectDlg::showMarks);
    connect(console.get(), &TActiveConnectLogic::quickButtonsChanged, this, &TActiveConnectDlg::showQuickButtons);
    connect(commands, &ConsoleCommands::quickButtonsLoaded, this, &TActiveConnectDlg::showQuickButtons);
    for (int i = 0; i < int(quickButtons.size()); ++i)
        connect(quickButtons[std::size_t(i)], &QPushButton::clicked, commands, [commands, i] { commands->QuickButtonClick(i); });
    connect(ui->ProfileActivateButton, &QPushButton::clicked, commands, &ConsoleCommands::ActivateProfileForGroup);
    connect(ui->ProfileLiftButton, &QPushButton::clicked, commands, &ConsoleCommands::LiftProfileForGroup);
    // The two dialogs are modal and answer when they close, so no command waits inside them.
    connect(ui->LockScreenButton, &QPushButton::clicked, lockTextDialog, &QDialog::open);
    connect(lockTextDialog, &QDialog::accepted, commands, &ConsoleCommands::LockScreens);
    connect(browserDialog, &QDialog::accepted, commands, &ConsoleCommands::StartBrowser);
    connect(ui->InternetButton, &QPushButton::clicked, this, [this] {
        // Below the button, at the mouse's last place.
        const QPoint below = ui->InternetButton->mapToGlobal(QPoint(0, ui->InternetButton->height()));
        internetMenu->popup(QPoint(QCursor::pos().x(), below.y()));
    });
    connect(ui->MessageButton, &QPushButton::clicked, this,
        [this] { messageMenu->popup(ui->MessageButton->mapToGlobal(QPoint(0, ui->MessageButton->height()))); });
    connect(ui->MessageAllButton, &QPushButton::clicked, this, [this] { openTreeMessage(2); });
}

TActiveConnectDlg::~TActiveConnectDlg() = default;

void TActiveConnectDlg::setHelpOpener(OpenHelpTopic opener)
{
    lockTextDialog->setHelpOpener(opener);
    browserDialog->setHelpOpener(std::move(opener));
}

void TActiveConnectDlg::offerSeatPlan(bool offered)
{
    ui->SeatPlanButton->setEnabled(offered);
}

void TActiveConnectDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    console->LoadProfiles();
    consoleCommands->LoadQuickButtons();
}

bool TActiveConnectDlg::event(QEvent* event)
{
    // The quick buttons may have been set up meanwhile in the settings dialog.
    if (event->type() == QEvent::WindowActivate && isVisible())
        consoleCommands->LoadQuickButtons();
    return QWidget::event(event);
}

void TActiveConnectDlg::showQuickButtons()
{
    const auto& lit = console->quickButtons();
    const QuickButtonSettings& settings = consoleCommands->quickButtons();
    for (std::size_t i = 0; i < quickButtons.size(); ++i) {
        QPushButton* button = quickButtons[i];
        const QuickButton& values = settings.buttons[i];
        button->setText(values.Caption);
        button->setToolTip(values.Hint);
        button->setStatusTip(values.Hint);
        button->setChecked(lit[i]);
        button->setIcon(lampIcon(lit[i] ? QColor(250, 200, 30) : QColor(90, 90, 90)));
    }
}

void TActiveConnectDlg::showMarks()
{
    filling = true;
    const auto& nodes = console->nodes();
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (QTreeWidgetItem* item = ui->Tree->topLevelItem(int(i)))
            item->setSelected(nodes[i].marked);
    filling = false;
}

void TActiveConnectDlg::openTreeMessage(int mode)
{
    QPointer<TActiveConnectLogic> logic = console.get();
    // The rows are read when the message is sent, so the marks and addresses are those of then.
    central.OpenTreeMessage(mode, [logic] {
        std::vector<ConsoleTreeRow> rows;
        if (logic)
            for (const ClientNode& node : logic->nodes())
                rows.push_back({node.TCPConnectID, node.marked, node.UserSign});
        return rows;
    });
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
    ConsoleCommands* commands = consoleCommands.get();
    treeMenu->addSeparator();
    treeMenu->addAction(QStringLiteral("markierte Anwendung starten"), commands, &ConsoleCommands::StartProgramForMarked);
    treeMenu->addAction(
        QStringLiteral("markierte Anwendung für alle starten"), commands, &ConsoleCommands::StartProgramForAll);
    treeMenu->addAction(
        QStringLiteral("Profil an Clients als Sartprofil senden"), commands, &ConsoleCommands::SendStartProfile);
    QMenu* treeMessages = treeMenu->addMenu(QStringLiteral("Mitteilung"));
    treeMenu->addAction(
        QStringLiteral("Laufende Anwendungen anzeigen"), console.get(), &TActiveConnectLogic::ShowRunningApps);
    connect(ui->Tree, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& position) { treeMenu->popup(ui->Tree->viewport()->mapToGlobal(position)); });

    messageMenu = new QMenu(this);
    const QStringList messageTargets{
        QStringLiteral("An markierte"), QStringLiteral("An gewählte Gruppe"), QStringLiteral("An Alle")};
    for (int mode = 0; mode < messageTargets.size(); ++mode) {
        treeMessages->addAction(messageTargets[mode], this, [this, mode] { openTreeMessage(mode); });
        messageMenu->addAction(
            mode == 1 ? QStringLiteral("an gewählte Gruppe") : messageTargets[mode], this, [this, mode] { openTreeMessage(mode); });
    }

    programMenu = new QMenu(this);
    programMenu->addAction(
        QStringLiteral("für markierte Anwendung starten"), commands, &ConsoleCommands::StartProgramThroughActivate);
    programMenu->addAction(
        QStringLiteral("für Gruppe Anwendung starten"), commands, &ConsoleCommands::StartProgramThroughActivate);
    connect(ui->ListView1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& position) { programMenu->popup(ui->ListView1->viewport()->mapToGlobal(position)); });

    internetMenu = new QMenu(this);
    internetMenu->addAction(QStringLiteral("Internetbrowser starten"), browserDialog, &QDialog::open);
    internetMenu->addAction(QStringLiteral("Internetbrowser schließen"), commands, &ConsoleCommands::CloseBrowser);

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
        item->setToolTip(plainToolTip(program.link));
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
    // A PC that could not offer programs of its start menu, or could not do what it was asked: a
    // warning beside its name, and what it is in the row's tooltip (the PC's captions as plain text).
    const QString hint = TActiveConnectLogic::RowWarnings(node);
    item->setIcon(1, hint.isEmpty() ? QIcon() : style()->standardIcon(QStyle::SP_MessageBoxWarning));
    for (int column = 0; column < ui->Tree->columnCount(); ++column)
        item->setToolTip(column, plainToolTip(hint));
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
