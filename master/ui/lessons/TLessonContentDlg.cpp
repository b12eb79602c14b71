#include "master/ui/lessons/TLessonContentDlg.h"

#include "master/ui/lessons/TLessonEditDlg.h"
#include "master/ui/lessons/TThemeTypeDlg.h"

#include "ui_TLessonContentDlg.h"

#include <QEvent>
#include <QMenu>
#include <QStyle>

namespace varnel::master {

namespace {

constexpr int IdentColumn = 1;

} // namespace

TLessonContentDlg::TLessonContentDlg(TMainObject& main, OpenHelpTopic help, QWidget* parent)
    : QWidget(parent), ui(new Ui::TLessonContentDlg), main(main), help(std::move(help)), treeLogic(main)
{
    ui->setupUi(this);
    ui->Tree->setColumnHidden(IdentColumn, true);
    connect(ui->NewButton, &QPushButton::clicked, this, [this] { run(Command::NewButton); });
    connect(ui->ChangeButton, &QPushButton::clicked, this, [this] { run(Command::ChangeButton); });
    connect(ui->DeleteButton, &QPushButton::clicked, this, [this] { run(Command::Delete); });
    connect(ui->RefreshButton, &QPushButton::clicked, this, &TLessonContentDlg::ReloadLessonTree);
    // A double click anywhere in the tree, also on an empty one, does what "Sachgebiete" / "Ändern" does.
    ui->Tree->viewport()->installEventFilter(this);

    popup = new QMenu(this);
    auto add = [this](QMenu* menu, const QString& text, Command command) {
        connect(menu->addAction(text), &QAction::triggered, this, [this, command] { run(command); });
    };
    add(popup, QStringLiteral("Neue Aufgabe"), Command::NewLesson);
    add(popup, QStringLiteral("Aufgabe ändern"), Command::ChangeLesson);
    add(popup, QStringLiteral("Aufgabe löschen"), Command::Delete);
    popup->addSeparator();
    QMenu* areas = popup->addMenu(QStringLiteral("Sachgebiete"));
    add(areas, QStringLiteral("Neuanlage"), Command::SubjectAreaNew);
    add(areas, QStringLiteral("Ändern"), Command::SubjectAreaChange);
    add(areas, QStringLiteral("Löschen"), Command::Delete);
    connect(ui->Tree, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { popup->popup(ui->Tree->viewport()->mapToGlobal(at)); });
}

TLessonContentDlg::~TLessonContentDlg() = default;

bool TLessonContentDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->Tree->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        run(Command::SubjectAreaChange);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TLessonContentDlg::OpenLessonTree()
{
    ui->Tree->clear();
    ReloadLessonTree();
}

void TLessonContentDlg::ReloadLessonTree()
{
    treeLogic.reload();
    ui->Tree->clear();
    const QIcon areaPicture = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon lessonPicture = style()->standardIcon(QStyle::SP_FileIcon);
    for (const lessons::SubjectAreaNode& node : treeLogic.areas()) {
        auto* area = new QTreeWidgetItem(ui->Tree, {node.area.sign, node.area.ident});
        area->setIcon(0, areaPicture);
        for (const db::NamedRow& lesson : node.lessons)
            new QTreeWidgetItem(area, {lesson.sign, lesson.ident});
        for (int i = 0; i < area->childCount(); ++i)
            area->child(i)->setIcon(0, lessonPicture);
    }
    ui->Tree->expandAll();
}

lessons::TLessonContentLogic::Focus TLessonContentDlg::focus() const
{
    const QTreeWidgetItem* item = ui->Tree->currentItem();
    if (!item)
        return {};
    return {item->parent() ? 1 : 0, item->text(IdentColumn)};
}

void TLessonContentDlg::run(Command command)
{
    using Action = lessons::TLessonContentLogic::Action;
    if (dialog)
        return;
    const lessons::TLessonContentLogic::Step step = lessons::TLessonContentLogic::resolve(command, focus());
    switch (step.action) {
    case Action::Nothing: return;
    case Action::NewSubjectArea:
    case Action::EditSubjectArea:
        track(new TThemeTypeDlg(main, help, this))
            ->EditSubjectArea(step.action == Action::NewSubjectArea ? 1 : 2, step.ident);
        return;
    case Action::NewLesson:
    case Action::EditLesson:
        track(new TLessonEditDlg(main, help, this))->EditLesson(step.action == Action::NewLesson ? 1 : 2, step.ident);
        return;
    case Action::DeleteSubjectArea:
        if (treeLogic.deleteSubjectArea(step.ident))
            ReloadLessonTree();
        return;
    case Action::DeleteLesson:
        if (treeLogic.deleteLesson(step.ident))
            ReloadLessonTree();
        return;
    }
}

template <typename Dialog>
Dialog* TLessonContentDlg::track(Dialog* opened)
{
    dialog = opened;
    connect(opened, &QDialog::finished, this, &TLessonContentDlg::afterDialog);
    return opened;
}

void TLessonContentDlg::afterDialog(int result)
{
    if (result == QDialog::Accepted)
        ReloadLessonTree();
}

} // namespace varnel::master
