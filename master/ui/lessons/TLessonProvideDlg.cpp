#include "master/ui/lessons/TLessonProvideDlg.h"

#include "ui_TLessonProvideDlg.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace varnel::master {

using lessons::ConnectState;
using lessons::LessonRowLevel;
using lessons::LessonTool;
using lessons::LessonTreeRow;
using lessons::WorkState;

namespace {

// The background of every cell of a row, by its level.
QColor levelColour(LessonRowLevel level)
{
    switch (level) {
    case LessonRowLevel::SubjectArea: return QColor(198, 198, 255);
    case LessonRowLevel::Lesson: return QColor(210, 255, 210);
    case LessonRowLevel::Distribution: return QColor(251, 255, 204);
    case LessonRowLevel::PupilPc: break;
    }
    return QColor(255, 217, 217);
}

// A round lamp of one colour: the picture of one state.
QIcon lamp(const QColor& colour)
{
    QPixmap picture(14, 14);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(160));
    painter.setBrush(colour);
    painter.drawEllipse(1, 1, 12, 12);
    return QIcon(picture);
}

QIcon connectPicture(ConnectState state)
{
    switch (state) {
    case ConnectState::Offline: return lamp(QColor(150, 150, 150));
    case ConnectState::Connected: return lamp(QColor(40, 180, 60));
    case ConnectState::Working: return lamp(QColor(60, 110, 220));
    case ConnectState::Unknown: break;
    }
    return lamp(QColor(240, 210, 40));
}

QIcon workPicture(WorkState state, bool resultMissing)
{
    if (resultMissing)
        return lamp(QColor(220, 40, 40));
    switch (state) {
    case WorkState::Untouched: return lamp(QColor(150, 150, 150));
    case WorkState::Sent: return lamp(QColor(60, 110, 220));
    case WorkState::Working: return lamp(QColor(240, 150, 30));
    case WorkState::Finished: return lamp(QColor(40, 180, 60));
    case WorkState::Unknown: break;
    }
    return lamp(QColor(240, 210, 40));
}

QIcon levelPicture(const QStyle& style, LessonRowLevel level)
{
    switch (level) {
    case LessonRowLevel::SubjectArea: return style.standardIcon(QStyle::SP_DirIcon);
    case LessonRowLevel::Lesson: return style.standardIcon(QStyle::SP_FileIcon);
    case LessonRowLevel::Distribution: return style.standardIcon(QStyle::SP_FileDialogDetailedView);
    case LessonRowLevel::PupilPc: break;
    }
    return style.standardIcon(QStyle::SP_ComputerIcon);
}

} // namespace

TLessonProvideDlg::TLessonProvideDlg(lessons::TLessonProvideLogic& viewLogic, QWidget* parent)
    : QWidget(parent), ui(new Ui::TLessonProvideDlg), logic(viewLogic)
{
    ui->setupUi(this);
    for (int hidden : {IDent, ConnectIP, RoomID, RoomSign, ClassID, ClassSign})
        ui->Tree->setColumnHidden(hidden, true);
    ui->Tree->setColumnWidth(Sign, 320);
    buildMenu();
    connect(ui->NewButton, &QPushButton::clicked, this, [this] { logic.NewDistribution(focusedPosition()); });
    connect(ui->ChangeButton, &QPushButton::clicked, this, [this] { logic.EditDistribution(focusedPosition()); });
    connect(ui->DeleteButton, &QPushButton::clicked, this, [this] { requestTool(LessonTool::DeleteDistribution); });
    connect(ui->RefreshButton, &QPushButton::clicked, this, &TLessonProvideDlg::ReloadLessonView);
    connect(ui->Tree, &QTreeWidget::currentItemChanged, this, &TLessonProvideDlg::UpdateLessonMenu);
    connect(ui->Tree, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { popup->popup(ui->Tree->viewport()->mapToGlobal(at)); });
    connect(&logic, &lessons::TLessonProvideLogic::treeReloaded, this, &TLessonProvideDlg::showTree);
    connect(&logic, &lessons::TLessonProvideLogic::rowChanged, this, [this](int position) {
        showRow(position);
        if (position == focusedPosition())
            UpdateLessonMenu();
    });
    showTree();
}

TLessonProvideDlg::~TLessonProvideDlg() = default;

template <typename Command>
QAction* TLessonProvideDlg::addItem(QMenu* menu, const QString& text, Command command)
{
    QAction* item = menu->addAction(text);
    connect(item, &QAction::triggered, this, command);
    return item;
}

void TLessonProvideDlg::buildMenu()
{
    popup = new QMenu(this);
    auto onFocused = [this](void (lessons::TLessonProvideLogic::*command)(int)) {
        return [this, command] { (logic.*command)(focusedPosition()); };
    };
    auto tool = [this](LessonTool which) { return [this, which] { requestTool(which); }; };
    using Logic = lessons::TLessonProvideLogic;
    addItem(popup, QStringLiteral("Neue Verteilung erstellen"), onFocused(&Logic::NewDistribution));
    addItem(popup, QStringLiteral("Verteilung bearbeiten"), onFocused(&Logic::EditDistribution));
    addItem(popup, QStringLiteral("Verteilung löschen"), tool(LessonTool::DeleteDistribution));
    popup->addSeparator();
    addItem(popup, QStringLiteral("Aufgabe verteilen"), onFocused(&Logic::SendLesson));
    addItem(popup, QStringLiteral("Aufgabe einsammeln"), onFocused(&Logic::CollectResults));
    addItem(popup, QStringLiteral("Erneut freigeben"), onFocused(&Logic::ReleaseAgain));
    popup->addSeparator();
    results = popup->addMenu(QStringLiteral("Ergebnisse"));
    results->setToolTipsVisible(true);
    addItem(results, QStringLiteral("Dokument öffnen"), tool(LessonTool::OpenDocument))
        ->setToolTip(QStringLiteral("Nur bei Microsoft-Office Dokumenten"));
    addItem(results, QStringLiteral("Exportieren"), tool(LessonTool::ExportResults));
    extended = popup->addMenu(QStringLiteral("Erweitert"));
    addItem(extended, QStringLiteral("Bildschirmschnappschuss"), tool(LessonTool::Snapshot));
    addItem(extended, QStringLiteral("Fernsteuerung"), tool(LessonTool::RemoteControl));
    addItem(extended, QStringLiteral("Mitteilung"), tool(LessonTool::Message));
    addItem(extended, QStringLiteral("Sitzplan"), tool(LessonTool::SeatPlan));
    addItem(extended, QStringLiteral("Laufende Anwendungen"), tool(LessonTool::RunningApps));
    popup->addSeparator();
    addItem(popup, QStringLiteral("Baum expandieren"), [this] { ui->Tree->expandAll(); });
    addItem(popup, QStringLiteral("Baum minimieren"), [this] { ui->Tree->collapseAll(); });
    addItem(popup, QStringLiteral("Aktualisieren"), [this] { ReloadLessonView(); });
}

QAction* TLessonProvideDlg::action(const QString& text) const
{
    for (QMenu* menu : {popup, results, extended})
        for (QAction* item : menu->actions())
            if (item->text() == text)
                return item;
    return nullptr;
}

void TLessonProvideDlg::OpenLessonView()
{
    logic.OpenLessonView();
}

void TLessonProvideDlg::ReloadLessonView()
{
    if (const int focused = focusedPosition(); focused >= 0)
        logic.rememberPosition(focused);
    logic.ReloadLessonView();
}

int TLessonProvideDlg::focusedPosition() const
{
    const QTreeWidgetItem* current = ui->Tree->currentItem();
    return current ? current->data(Sign, Qt::UserRole).toInt() : -1;
}

void TLessonProvideDlg::focusPosition(int position)
{
    if (position >= 0 && std::size_t(position) < items.size())
        ui->Tree->setCurrentItem(items[std::size_t(position)]);
}

void TLessonProvideDlg::showTree()
{
    ui->Tree->clear();
    items.clear();
    const std::vector<LessonTreeRow>& rows = logic.rows();
    std::vector<QTreeWidgetItem*> lastOfLevel(4, nullptr);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int level = int(rows[i].level);
        QTreeWidgetItem* parent = level > 0 ? lastOfLevel[std::size_t(level - 1)] : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ui->Tree);
        item->setData(Sign, Qt::UserRole, int(i));
        lastOfLevel[std::size_t(level)] = item;
        items.push_back(item);
        showRow(int(i));
    }
    UpdateLessonMenu();
    // Back to the remembered row, with everything below it open.
    const int remembered = logic.rememberedPosition();
    if (remembered >= 0 && std::size_t(remembered) < items.size()) {
        QTreeWidgetItem* item = items[std::size_t(remembered)];
        ui->Tree->expandRecursively(ui->Tree->indexFromItem(item));
        ui->Tree->scrollToItem(item);
        ui->Tree->setCurrentItem(item);
    }
}

void TLessonProvideDlg::showRow(int position)
{
    const LessonTreeRow* row = logic.row(position);
    if (!row || std::size_t(position) >= items.size())
        return;
    QTreeWidgetItem* item = items[std::size_t(position)];
    item->setText(Sign, row->sign);
    item->setText(IDent, row->ident);
    item->setText(ConnectIP, row->connectIp);
    item->setText(RoomID, row->roomId);
    item->setText(RoomSign, row->roomSign);
    item->setText(ClassID, row->classId);
    item->setText(ClassSign, row->classSign);
    item->setIcon(Sign, levelPicture(*style(), row->level));
    if (row->isPupil()) {
        item->setText(Student, row->student);
        item->setText(ConnectStatusBmp, lessons::TLessonProvideLogic::connectText(row->connection));
        item->setIcon(ConnectStatusBmp, connectPicture(row->connection));
        item->setText(WorkStatusBmp, logic.workTextOf(*row));
        item->setIcon(WorkStatusBmp, workPicture(row->work, row->work == WorkState::Finished && logic.resultMissing(*row)));
    }
    const QColor background = levelColour(row->level);
    for (int column = 0; column < ui->Tree->columnCount(); ++column) {
        item->setBackground(column, background);
        item->setForeground(column, Qt::black);
    }
}

void TLessonProvideDlg::UpdateLessonMenu()
{
    const lessons::TLessonProvideLogic::Menu menu =
        lessons::TLessonProvideLogic::UpdateLessonMenu(logic.row(focusedPosition()));
    const std::pair<const char*, bool> items[] = {
        {"Neue Verteilung erstellen", menu.newDistribution},
        {"Verteilung bearbeiten", menu.editDistribution},
        {"Verteilung löschen", menu.deleteDistribution},
        {"Aufgabe verteilen", menu.sendLesson},
        {"Aufgabe einsammeln", menu.collect},
        {"Erneut freigeben", menu.releaseAgain},
    };
    for (const auto& [text, enabled] : items)
        action(QString::fromUtf8(text))->setEnabled(enabled);
    results->setEnabled(menu.results);
    extended->setEnabled(menu.extended);
    ui->NewButton->setEnabled(menu.newDistribution);
    ui->ChangeButton->setEnabled(menu.editDistribution);
    ui->DeleteButton->setEnabled(menu.deleteDistribution);
}

void TLessonProvideDlg::requestTool(LessonTool tool)
{
    const int focused = focusedPosition();
    const LessonTreeRow* row = logic.row(focused);
    if (!row)
        return;
    // The view comes back to the lesson once its distribution is gone.
    if (tool == LessonTool::DeleteDistribution)
        logic.rememberPosition(logic.lessonOf(focused));
    emit toolRequested(tool, *row);
}

} // namespace varnel::master
