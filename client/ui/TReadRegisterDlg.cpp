#include "client/ui/TReadRegisterDlg.h"

#include "client/core/TReadRegisterLogic.h"
#include "platform/ui/TreeListWidget.h"

#include "ui_TReadRegisterDlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace varnel::client {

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
    showTreeList(*ui->Tree, tree, iconsOfIconFiles(icons), 2);
    ui->Tree->expandAll();
    // The names stand in full; the targets get what is left.
    ui->Tree->resizeColumnToContents(0);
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
