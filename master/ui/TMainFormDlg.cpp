#include "master/ui/TMainFormDlg.h"

#include "master/core/TVersion.h"
#include "master/ui/QtUserPrompt.h"
#include "master/ui/TFirstAdminDlg.h"
#include "master/ui/TLoginDlg.h"
#include "ui_TMainFormDlg.h"

#include <QCloseEvent>
#include <QPointer>
#include <QDialog>
#include <QGuiApplication>
#include <QHostInfo>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTime>

#include <cstdio>

namespace varnel::master {

TMainFormDlg::TMainFormDlg(const QString& home, UserPrompt& prompt, QWidget* parent)
    : QMainWindow(parent), ui(new Ui::TMainFormDlg), main(std::make_unique<TMainObject>(home, prompt))
{
    ui->setupUi(this);
    setWindowTitle(TVersion::ProductName);
    main->OwnerWindow = this;
    formLogic = std::make_unique<TMainFormLogic>(*main, static_cast<StartupDialogs&>(*this), createMasterServers(*main));
    connect(formLogic.get(), &TMainFormLogic::endRequested, this, &TMainFormDlg::endRequested);
    connect(formLogic.get(), &TMainFormLogic::started, this, &TMainFormDlg::refreshInformation);

    for (int i = 0; i < ButtonCount; ++i) {
        const auto which = MainButton(i);
        connect(button(which), &QToolButton::clicked, this, [this, which] { buttonClicked(which); });
        button(which)->setEnabled(which == MainButton::Beenden);
    }
    connect(&clock, &QTimer::timeout, this, &TMainFormDlg::refreshInformation);
    clock.start(1000);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        formLogic->applicationActivated(
            state == Qt::ApplicationActive, thumbnailGridMaximised && thumbnailGridMaximised());
    });
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TMainFormDlg::~TMainFormDlg()
{
    formLogic.reset(); // the servers stop before the central object goes
    main.reset();
}

QMdiArea* TMainFormDlg::mdiArea() const
{
    return ui->MdiArea;
}

QToolButton* TMainFormDlg::button(MainButton which) const
{
    QToolButton* const buttons[ButtonCount] = {ui->SpeedButton1, ui->SpeedButton2, ui->SpeedButton3,
        ui->SpeedButton4, ui->SpeedButton5, ui->SpeedButton6, ui->SpeedButton7, ui->SpeedButton8, ui->SpeedButton9};
    return buttons[int(which)];
}

void TMainFormDlg::setWindowFactory(MainButton which, WindowFactory factory)
{
    factories[int(which)] = std::move(factory);
    button(which)->setEnabled(bool(factories[int(which)]));
}

void TMainFormDlg::setHelpOpener(OpenHelpTopic opener)
{
    helpTopics = std::move(opener);
    button(MainButton::Hilfe)->setEnabled(bool(helpTopics));
}

void TMainFormDlg::refreshInformation()
{
    if (formLogic->isStarted()) {
        ui->BasePortValue->setText(QString::number(main->BasePort));
        ui->AddressValue->setText(QHostInfo::localHostName());
    }
    ui->ClientsValue->setText(QString::number(formLogic->connectionCount()));
    ui->TimeValue->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
}

void TMainFormDlg::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!firstShow)
        return;
    firstShow = false;
    // After the window is on screen, so that the dialogs open over it.
    QTimer::singleShot(0, formLogic.get(), &TMainFormLogic::StartUp);
}

void TMainFormDlg::closeEvent(QCloseEvent* event)
{
    // The PCs are freed first when the settings say so; the window closes once they are told.
    if (formLogic->isStarted()
        && formLogic->ReleaseClients([self = QPointer<TMainFormDlg>(this)] {
               if (self)
                   self->close();
           })) {
        event->ignore();
        return;
    }
    if (formLogic->isStarted() && !formLogic->Stop()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // The windows of their own (dialogs, views) close too, and the program ends.
    for (QWidget* child : findChildren<QWidget*>())
        if (child->isWindow() && child->isVisible())
            child->close();
    emit endRequested(0);
}

void TMainFormDlg::buttonClicked(MainButton which)
{
    switch (which) {
    case MainButton::Hilfe:
        if (helpTopics)
            helpTopics(QStringLiteral("inhalt"));
        return;
    case MainButton::Beenden:
        close();
        return;
    case MainButton::Bildschirme:
        main->ScreenshotIntake = true;
        break;
    case MainButton::SpeedBar:
        formLogic->SpeedBarMode = true;
        main->ScreenshotIntake = false;
        break;
    default:
        main->ScreenshotIntake = false;
        break;
    }
    showWindow(which);
    emit windowShown(which);
    if (which == MainButton::SpeedBar)
        hide();
}

void TMainFormDlg::showWindow(MainButton which)
{
    const int index = int(which);
    if (!windows[index] && factories[index])
        windows[index] = factories[index](*this);
    QWidget* window = windows[index];
    if (!window)
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        sub->show();
        ui->MdiArea->setActiveSubWindow(sub);
    }
    window->show();
    window->raise();
}

void TMainFormDlg::openDialog(QDialog* dialog, std::function<void(bool)> done)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    connect(dialog, &QDialog::finished, this, [done](int result) { done(result == QDialog::Accepted); });
    dialog->open();
}

void TMainFormDlg::editSettings(std::function<void(bool)> done)
{
    if (!settingsDialog) {
        std::fputs("VarnelMaster: the settings name no database folder (DataBaseDir) and no settings dialog "
                   "is available; set DataBaseDir in VarnelMaster.INI\n",
            stderr);
        done(false);
        return;
    }
    QDialog* dialog = settingsDialog(*main, this);
    openDialog(dialog, [this, done](bool saved) { done(saved && !main->DataBaseDir.isEmpty()); });
}

void TMainFormDlg::EditSettingsAtStart(std::function<void(bool)> done)
{
    main->LoadSettings();
    if (!main->SettingsError().isEmpty()) {
        main->Prompt().error(SettingsUnreadableMessage.arg(main->settingsPath(), main->SettingsError()));
        done(false);
        return;
    }
    if (!settingsDialog) {
        done(false);
        return;
    }
    openDialog(settingsDialog(*main, this), [this, done](bool saved) { done(saved && main->SaveSettingsOrTell()); });
}

void TMainFormDlg::showFatalError(const QString& text, std::function<void()> done)
{
    auto* box = new QMessageBox(QMessageBox::Critical, QCoreApplication::applicationName(),
        QtUserPrompt::displayText(text), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("DatabaseErrorBox"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [done] { done(); });
    box->open();
}

void TMainFormDlg::createAdministrator(std::function<void(bool)> done)
{
    openDialog(new TFirstAdminDlg(*main, this), std::move(done));
}

void TMainFormDlg::signIn(std::function<void(bool)> done)
{
    openDialog(new TLoginDlg(*main, helpTopics, this), std::move(done));
}

} // namespace varnel::master
