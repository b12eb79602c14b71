#include "master/ui/VncViewerWidget.h"

#include "master/core/vnc/VncConnection.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

namespace varnel::master {

namespace {

int buttonMask(Qt::MouseButtons buttons)
{
    int mask = 0;
    if (buttons & Qt::LeftButton)
        mask |= VncConnection::Left;
    if (buttons & Qt::MiddleButton)
        mask |= VncConnection::Middle;
    if (buttons & Qt::RightButton)
        mask |= VncConnection::Right;
    return mask;
}

// Keys without a character, for platforms that do not hand over the X keysym.
unsigned keysymOfKey(int key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return 0xFFBE + unsigned(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 0xFF08;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 0xFF09;
    case Qt::Key_Return: return 0xFF0D;
    case Qt::Key_Enter: return 0xFF8D;
    case Qt::Key_Escape: return 0xFF1B;
    case Qt::Key_Delete: return 0xFFFF;
    case Qt::Key_Home: return 0xFF50;
    case Qt::Key_Left: return 0xFF51;
    case Qt::Key_Up: return 0xFF52;
    case Qt::Key_Right: return 0xFF53;
    case Qt::Key_Down: return 0xFF54;
    case Qt::Key_PageUp: return 0xFF55;
    case Qt::Key_PageDown: return 0xFF56;
    case Qt::Key_End: return 0xFF57;
    case Qt::Key_Insert: return 0xFF63;
    case Qt::Key_Shift: return 0xFFE1;
    case Qt::Key_Control: return 0xFFE3;
    case Qt::Key_Meta: return 0xFFE7;
    case Qt::Key_Alt: return 0xFFE9;
    case Qt::Key_AltGr: return 0xFE03;
    case Qt::Key_Super_L: return 0xFFEB;
    case Qt::Key_CapsLock: return 0xFFE5;
    case Qt::Key_Menu: return 0xFF67;
    default: return 0;
    }
}

QImage frameImage(const VncFrame& frame)
{
    switch (frame.bitsPerPixel) {
    case 8: {
        QImage image(frame.pixels.data(), frame.width, frame.height, frame.bytesPerLine(), QImage::Format_Indexed8);
        static const QList<QRgb> bgr233 = [] {
            QList<QRgb> table(256);
            for (int v = 0; v < 256; ++v)
                table[v] = qRgb((v & 7) * 255 / 7, ((v >> 3) & 7) * 255 / 7, ((v >> 6) & 3) * 255 / 3);
            return table;
        }();
        image.setColorTable(bgr233);
        return image;
    }
    case 16:
        return QImage(frame.pixels.data(), frame.width, frame.height, frame.bytesPerLine(), QImage::Format_RGB16);
    default:
        return QImage(frame.pixels.data(), frame.width, frame.height, frame.bytesPerLine(), QImage::Format_RGB32);
    }
}

} // namespace

VncViewerWidget::VncViewerWidget(VncConnection& connection, QWidget* parent) : QWidget(parent), vnc(connection)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    connect(&vnc, &VncConnection::frameResized, this, [this](QSize size) {
        frame = size;
        update();
    });
    connect(&vnc, &VncConnection::frameUpdated, this, [this](QRect area) {
        const QRect target = pictureArea();
        if (frame.isEmpty() || target.isEmpty())
            return;
        const double sx = double(target.width()) / frame.width(), sy = double(target.height()) / frame.height();
        update(QRectF(target.x() + area.x() * sx, target.y() + area.y() * sy, area.width() * sx, area.height() * sy)
                   .toAlignedRect()
                   .adjusted(-1, -1, 1, 1));
        // The paint that follows also covers what an earlier paint had to leave out.
        update(missed);
        missed = QRegion();
    });
    retry.setSingleShot(true);
    retry.setInterval(RetryPaintMs);
    connect(&retry, &QTimer::timeout, this, [this] {
        update(missed);
        missed = QRegion();
    });
    connect(&vnc, &VncConnection::bell, this, [] { QApplication::beep(); });
    connect(&vnc, &VncConnection::serverClipboard, this, [this](const QString& text) {
        fromServer = text;
        QApplication::clipboard()->setText(text);
    });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &VncViewerWidget::localClipboardChanged);
    connect(&vnc, &VncConnection::connected, this, &VncViewerWidget::localClipboardChanged);
}

QRect VncViewerWidget::pictureArea() const
{
    if (frame.isEmpty())
        return {};
    const QSize scaled = frame.scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
}

QPoint VncViewerWidget::toFramebuffer(QPoint point) const
{
    const QRect target = pictureArea();
    if (target.isEmpty())
        return {};
    const int x = int((point.x() - target.x()) * double(frame.width()) / target.width());
    const int y = int((point.y() - target.y()) * double(frame.height()) / target.height());
    return QPoint(std::clamp(x, 0, frame.width() - 1), std::clamp(y, 0, frame.height() - 1));
}

void VncViewerWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect target = pictureArea();
    // Only the bars beside the picture are filled: the picture covers the rest.
    for (const QRect& bar : (QRegion(event->rect()) - QRegion(target)))
        painter.fillRect(bar, Qt::black);
    if (target.isEmpty())
        return;
    if (target.size() != frame)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool drawn = vnc.tryWithFrame([&](const VncFrame& picture) {
        if (picture.width != frame.width() || picture.height != frame.height() || picture.pixels.empty())
            return; // a resize is on its way
        painter.drawImage(target, frameImage(picture));
    });
    if (!drawn)
        repaintLater(event->region());
}

unsigned VncViewerWidget::keysymOf(const QKeyEvent& event)
{
    if (event.nativeVirtualKey() != 0) // the X keysym on X11
        return event.nativeVirtualKey();
    if (const unsigned special = keysymOfKey(event.key()))
        return special;
    const QString text = event.text();
    if (text.size() != 1 || !text[0].isPrint())
        return 0;
    const unsigned code = text[0].unicode();
    return code < 0x100 ? code : 0x01000000 | code;
}

void VncViewerWidget::keyPressEvent(QKeyEvent* event)
{
    // Without a session the keys are the teacher's own: Escape closes the window.
    if (vnc.state() != VncConnection::State::Connected)
        return QWidget::keyPressEvent(event);
    if (const unsigned keysym = keysymOf(*event))
        vnc.sendKey(keysym, true);
}

void VncViewerWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (vnc.state() != VncConnection::State::Connected)
        return QWidget::keyReleaseEvent(event);
    if (const unsigned keysym = keysymOf(*event))
        vnc.sendKey(keysym, false);
}

void VncViewerWidget::sendPointer(QPoint widgetPoint, Qt::MouseButtons buttons, int extra)
{
    if (frame.isEmpty())
        return;
    const QPoint point = toFramebuffer(widgetPoint);
    vnc.sendPointer(point.x(), point.y(), buttonMask(buttons) | extra);
}

void VncViewerWidget::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    sendPointer(event->position().toPoint(), event->buttons());
}

void VncViewerWidget::mouseReleaseEvent(QMouseEvent* event)
{
    sendPointer(event->position().toPoint(), event->buttons());
}

void VncViewerWidget::mouseMoveEvent(QMouseEvent* event)
{
    sendPointer(event->position().toPoint(), event->buttons());
}

void VncViewerWidget::wheelEvent(QWheelEvent* event)
{
    const int steps = event->angleDelta().y() / 120;
    const int wheel = steps > 0 ? VncConnection::WheelUp : VncConnection::WheelDown;
    for (int i = 0; i < std::abs(steps); ++i) {
        sendPointer(event->position().toPoint(), event->buttons(), wheel);
        sendPointer(event->position().toPoint(), event->buttons());
    }
}

void VncViewerWidget::repaintLater(const QRegion& region)
{
    // The session is decoding into the frame: its update repaints this too, or the retry does
    // when no update follows.
    missed += region;
    if (!retry.isActive())
        retry.start();
}

bool VncViewerWidget::focusNextPrevChild(bool)
{
    return false; // Tab belongs to the pupil PC
}

void VncViewerWidget::localClipboardChanged()
{
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty() || text == fromServer)
        return;
    vnc.sendClipboard(text);
}

} // namespace varnel::master
