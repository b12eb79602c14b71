#include "client/ui/TReadRegisterDlg.h"

#include "client/core/TReadRegisterLogic.h"
#include "common/Cp1252.h"

#include "ui_TReadRegisterDlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>

namespace varnel::client {
namespace {

QString wireText(const std::string& text)
{
    return QString::fromStdString(cp1252ToUtf8(text));
}

void addRows(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<TreeNode>& rows, const QList<QIcon>& icons)
{
    for (const auto& row : rows) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, wireText(row.value(0)));
        item->setText(1, wireText(row.value(1)));
        if (row.imageIndex >= 0 && row.imageIndex < icons.size())
            item->setIcon(0, icons[row.imageIndex]);
        addRows(item, tree, row.children, icons);
    }
}

} // namespace

TReadRegisterDlg::TReadRegisterDlg(TReadRegisterLogic& readRegister, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), logic(readRegister), ui(std::make_unique<Ui::TReadRegisterDlg>())
{
    ui->setupUi(this);
    ui->ProgressBar1->hide();
    connect(ui->CloseButton, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->ProgramsButton, &QPushButton::clicked, &logic, &TReadRegisterLogic::ScanShortcuts);
    connect(&logic, &TReadRegisterLogic::opened, this, &TReadRegisterDlg::appear);
    connect(&logic, &TReadRegisterLogic::statusChanged, ui->StatusLabel, &QLabel::setText);
    connect(&logic, &TReadRegisterLogic::programmeEnabled, ui->ProgramsButton, &QWidget::setEnabled);
    connect(&logic, &TReadRegisterLogic::progressShown, ui->ProgressBar1, &QWidget::setVisible);
    connect(&logic, &TReadRegisterLogic::progressChanged, ui->ProgressBar1, &QProgressBar::setValue);
    connect(&logic, &TReadRegisterLogic::treeScanned, this, &TReadRegisterDlg::showTree);
    connect(&logic, &TReadRegisterLogic::failed, this, &TReadRegisterDlg::showFailure);
    connect(&logic, &TReadRegisterLogic::closed, this, &QWidget::hide);
}

TReadRegisterDlg::~TReadRegisterDlg() = default;

QString TReadRegisterDlg::statusText() const
{
    return ui->StatusLabel->text();
}

void TReadRegisterDlg::appear()
{
    ui->Tree->clear();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    show();
    raise();
}

void TReadRegisterDlg::showTree(const TreeList& tree, const QList<QByteArray>& icons)
{
    QList<QIcon> images;
    for (const auto& bytes : icons) {
        QPixmap picture;
        picture.loadFromData(bytes, "ICO");
        images.append(QIcon(picture));
    }
    ui->Tree->clear();
    addRows(nullptr, ui->Tree, tree.rows, images);
    ui->Tree->expandAll();
}

void TReadRegisterDlg::showFailure(const QString& error)
{
    // Not modal: the agent goes on while the pupil reads it.
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), error, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TReadRegisterDlg::closeEvent(QCloseEvent* event)
{
    logic.close();
    event->accept();
}

} // namespace varnel::client
