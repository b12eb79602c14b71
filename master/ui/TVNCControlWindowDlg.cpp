#include "master/ui/TVNCControlWindowDlg.h"

#include "ui_TVNCControlWindowDlg.h"

#include "master/ui/OpenerWindow.h"
#include "master/ui/VncViewerWidget.h"

#include <QEvent>
#include <QMessageBox>
#include <QStyle>

namespace varnel::master {

TVNCControlWindowDlg::TVNCControlWindowDlg(TMainObject& main, QWidget* parent)
    : QDialog(parent, Qt::Window), ui(std::make_unique<Ui::TVNCControlWindowDlg>()), windowLogic(main)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(96, 96));
    vnc = new VncViewerWidget(windowLogic.vnc(), ui->ShowVNC);
    vnc->setObjectName(QStringLiteral("vnc"));
    ui->showLayout->addWidget(vnc);

    overOpener = new ReusedWindowParent(*this);
    connect(&windowLogic, &TVNCControlWindowLogic::showRequested, this, [this] {
        overOpener->placeOverFrontWindow();
        show();
        raise();
        activateWindow();
    });
    connect(&windowLogic, &TVNCControlWindowLogic::pageChanged, this, [this](int page) {
        ui->PageControl1->setCurrentIndex(page);
        if (page == TVNCControlWindowLogic::ShowVNC)
            vnc->setFocus();
    });
    connect(&windowLogic, &TVNCControlWindowLogic::captionChanged, this, &QWidget::setWindowTitle);
    connect(&windowLogic, &TVNCControlWindowLogic::errorShown, this, [this](const QString& text) { showMessage(text, true); });
    connect(&windowLogic, &TVNCControlWindowLogic::warningShown, this, [this](const QString& text) { showMessage(text, false); });
}

TVNCControlWindowDlg::~TVNCControlWindowDlg() = default;

bool TVNCControlWindowDlg::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && !box)
        windowLogic.activated();
    return QDialog::event(event);
}

void TVNCControlWindowDlg::done(int result)
{
    windowLogic.closed();
    QDialog::done(result);
}

void TVNCControlWindowDlg::showMessage(const QString& text, bool closeAfterwards)
{
    // A plain box, opened without a nested event loop.
    auto* message = new QMessageBox(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, this);
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->setTextFormat(Qt::PlainText); // it names the PC
    box = message;
    connect(message, &QMessageBox::finished, this, [this, message, closeAfterwards] {
        if (box == message)
            box = nullptr;
        if (closeAfterwards)
            reject();
    });
    message->open();
}

} // namespace varnel::master
