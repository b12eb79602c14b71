#include "master/ui/screens/TBigImageViewDlg.h"

#include "ui_TBigImageViewDlg.h"

#include "common/Cp1252.h"
#include "master/core/screens/PupilScreenPoint.h"
#include "master/ui/screens/TZEMPicturePanel.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStyle>

#include <utility>

namespace varnel::master {

TBigImageViewDlg::TBigImageViewDlg(TMainObject& main, QWidget* parent, std::function<QPoint()> cursorPosition)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TBigImageViewDlg>()),
      cursor(cursorPosition ? std::move(cursorPosition) : [] { return QCursor::pos(); }),
      view(main, [this] { return pupilPointUnderCursor(); })
{
    ui->setupUi(this);
    ui->Image->installEventFilter(this);
    ui->ImageArea->viewport()->installEventFilter(this); // the picture fits the area anew when it is resized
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
    setHelpOpener({});
    setOriginalSize(false);
}

TBigImageViewDlg::~TBigImageViewDlg() = default;

void TBigImageViewDlg::open(const QString& address, const QString& room, const QString& clientSign, const QByteArray& jpeg)
{
    view.open(address, room, clientSign, jpeg);
    ui->Label1->setText(clientSign);
    ui->Label2->setText(room);
    setWindowTitle(view.caption());
}

void TBigImageViewDlg::setHelpOpener(OpenHelpTopic opener)
{
    bindHelpButton(*ui->HelpButton, QStringLiteral("aktuellebildschirminhalte"), std::move(opener));
}

std::optional<QPoint> TBigImageViewDlg::pupilPointUnderCursor() const
{
    const QPixmap drawnPixmap = ui->Image->pixmap();
    if (!isVisible() || drawnPixmap.isNull())
        return std::nullopt;
    const QPoint global = cursor();
    // A part of the picture scrolled out of the area is not under the cursor.
    const QWidget* area = ui->ImageArea->viewport();
    if (!area->rect().contains(area->mapFromGlobal(global)))
        return std::nullopt;
    // Where the label paints its picture: aligned in its contents as the label does it.
    const QRect drawn = QStyle::alignedRect(ui->Image->layoutDirection(), ui->Image->alignment(),
        drawnPixmap.deviceIndependentSize().toSize(), ui->Image->contentsRect());
    const Bitmap& pupilScreen = view.picture();
    return pupilScreenPoint(ui->Image->mapFromGlobal(global), drawn, QSize(pupilScreen.width, pupilScreen.height));
}

void TBigImageViewDlg::showPicture()
{
    const QImage image = toImage(view.picture());
    fullPicture = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    fitPicture();
}

void TBigImageViewDlg::fitPicture()
{
    if (fullPicture.isNull()) {
        ui->Image->clear();
        return;
    }
    if (originalSize) {
        ui->Image->setPixmap(fullPicture);
        ui->Image->adjustSize();
        return;
    }
    const QSize room = ui->ImageArea->viewport()->size();
    const bool tooLarge = fullPicture.width() > room.width() || fullPicture.height() > room.height();
    // Shrunk to the area, never enlarged.
    ui->Image->setPixmap(tooLarge && !room.isEmpty()
            ? fullPicture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : fullPicture);
}

void TBigImageViewDlg::setOriginalSize(bool original)
{
    originalSize = original;
    ui->ImageArea->setWidgetResizable(!original);
    // Fitted, the picture never needs scroll bars; scroll bars that came and went would change
    // the area it is fitted to.
    const Qt::ScrollBarPolicy bars = original ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    ui->ImageArea->setHorizontalScrollBarPolicy(bars);
    ui->ImageArea->setVerticalScrollBarPolicy(bars);
    ui->Image->setAlignment(original ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignCenter);
    fitPicture();
}

void TBigImageViewDlg::remoteControlChanged(bool on)
{
    ui->Panel1->setVisible(!on);
    ui->Panel2->setVisible(!on);
    // Full screen, the window has no border; its window flags stay as they are, since changing
    // them hides the window and creates it anew, and a window manager may then map it again at
    // its earlier size before it sees the full-screen request.
    if (on)
        showFullScreen(); // the picture stands where the pupil's screen has it
    else
        showMaximized();
    // Under remote control the picture stands centred at its own size, and shrinks to the screen
    // when the pupil's screen is the larger: every point of it stays within the teacher's reach.
    setOriginalSize(false);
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

void TBigImageViewDlg::imagePressed(const QMouseEvent& mouse)
{
    view.imagePressed(mouse.button() == Qt::RightButton, mouse.modifiers() & Qt::ControlModifier);
}

bool TBigImageViewDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->ImageArea->viewport() && event->type() == QEvent::Resize && !originalSize)
        fitPicture();
    if (watched != ui->Image)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        imagePressed(*static_cast<QMouseEvent*>(event));
        return false;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // A double click is its first click and the double click: the release of its second
        // press is no click of its own.
        if (std::exchange(doubleClickReleasePending, false))
            return false;
        if (!(mouse->modifiers() & Qt::ControlModifier))
            view.imageClicked();
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        // Qt hands over a double click's second press as this event alone: it is a press too.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        imagePressed(*mouse);
        // Only the left button double-clicks; a right one is two presses of the right button.
        if (mouse->button() == Qt::LeftButton) {
            doubleClickReleasePending = true;
            view.imageDoubleClicked();
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace varnel::master
