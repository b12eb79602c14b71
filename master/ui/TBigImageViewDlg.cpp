#include "master/ui/TBigImageViewDlg.h"

#include "ui_TBigImageViewDlg.h"

#include "common/Cp1252.h"
#include "master/ui/TZEMPicturePanel.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>

namespace varnel::master {

TBigImageViewDlg::TBigImageViewDlg(TMainObject& main, QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TBigImageViewDlg>()),
      view(main, [] { return QCursor::pos(); })
{
    ui->setupUi(this);
    ui->Image->installEventFilter(this);
    connect(&view, &BigImageView::pictureChanged, this, &TBigImageViewDlg::showPicture);
    connect(&view, &BigImageView::remoteControlChanged, this, &TBigImageViewDlg::remoteControlChanged);
    connect(&view, &BigImageView::information, this,
            [this](const QString& text) { QMessageBox::information(this, windowTitle(), QString(text).replace('\r', '\n')); });
    connect(&view, &BigImageView::messageRequested, this, &TBigImageViewDlg::messageRequested);
    connect(ui->CloseButton, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->OriginalButton, &QPushButton::clicked, this, [this] { setOriginalSize(true); });
    connect(ui->ControlButton, &QPushButton::clicked, &view, &BigImageView::startRemoteControl);
    connect(ui->MessageButton, &QPushButton::clicked, this,
            [this] { emit messageRequested(ui->Label2->text(), ui->Label1->text()); });
    connect(ui->HelpButton, &QPushButton::clicked, this, [this] { emit helpRequested(QStringLiteral("aktuellebildschirminhalte")); });
}

TBigImageViewDlg::~TBigImageViewDlg() = default;

void TBigImageViewDlg::open(const QString& address, const QString& room, const QString& clientSign, const QByteArray& jpeg)
{
    view.open(address, room, clientSign, jpeg);
    ui->Label1->setText(clientSign);
    ui->Label2->setText(room);
    setWindowTitle(view.caption());
}

void TBigImageViewDlg::showPicture()
{
    const QImage image = toImage(view.picture());
    if (image.isNull()) {
        ui->Image->clear();
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    if (!originalSize) {
        const QSize room = ui->ImageArea->viewport()->size();
        if (pixmap.width() > room.width() || pixmap.height() > room.height())
            pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation); // shrunk, never enlarged
    }
    ui->Image->setPixmap(pixmap);
}

void TBigImageViewDlg::setOriginalSize(bool original)
{
    originalSize = original;
    ui->ImageArea->setWidgetResizable(!original);
    ui->Image->setAlignment(original ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignCenter);
    showPicture();
    if (original)
        ui->Image->adjustSize();
}

void TBigImageViewDlg::remoteControlChanged(bool on)
{
    ui->Panel1->setVisible(!on);
    ui->Panel2->setVisible(!on);
    if (on) {
        setWindowFlag(Qt::FramelessWindowHint, true);
        showFullScreen(); // the picture stands where the pupil's screen has it
    } else {
        setWindowFlag(Qt::FramelessWindowHint, false);
        showMaximized();
    }
    setOriginalSize(on);
}

bool TBigImageViewDlg::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        view.activated();
    return QWidget::event(event);
}

void TBigImageViewDlg::keyPressEvent(QKeyEvent* event)
{
    if (view.keyPressed(event->key()))
        return;
    const std::string bytes = utf8ToCp1252(event->text().toStdString());
    for (const char byte : bytes)
        view.characterTyped(byte);
    QWidget::keyPressEvent(event);
}

void TBigImageViewDlg::closeEvent(QCloseEvent* event)
{
    view.closed();
    QWidget::closeEvent(event);
}

bool TBigImageViewDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != ui->Image)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        view.imagePressed(mouse->button() == Qt::RightButton, mouse->modifiers() & Qt::ControlModifier);
        return false;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !(mouse->modifiers() & Qt::ControlModifier))
            view.imageClicked();
        return false;
    }
    case QEvent::MouseButtonDblClick:
        view.imageDoubleClicked();
        return true;
    default:
        return false;
    }
}

} // namespace varnel::master
