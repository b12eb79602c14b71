#pragma once
// The VNC viewer `vnc` of the VNC window: draws the session's picture scaled to the widget (aspect
// kept, smooth when scaled), never waiting for the session, and relays the teacher's keys, mouse and clipboard through the session,
// which drops what the relay switches of "VarnelVNC.INI" do not allow.
#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QString>
#include <QWidget>

namespace varnel::master {

class VncConnection;

class VncViewerWidget : public QWidget {
    Q_OBJECT
public:
    // A paint that finds the session decoding is done again with the next update, or after this
    // long.
    static constexpr int RetryPaintMs = 10;

    explicit VncViewerWidget(VncConnection& connection, QWidget* parent = nullptr);

    // Where the picture stands in the widget, and a widget point in picture pixels.
    QRect pictureArea() const;
    QPoint toFramebuffer(QPoint widgetPoint) const;

    // The X keysym a key event stands for (0: none).
    static unsigned keysymOf(const QKeyEvent& event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void sendPointer(QPoint widgetPoint, Qt::MouseButtons buttons, int extra = 0);
    void localClipboardChanged();
    void repaintLater(const QRegion& region);

    VncConnection& vnc;
    QSize frame;
    QString fromServer; // the last clipboard text the server gave us, not sent back
    QRegion missed;     // left out by a paint while the session was decoding
    QTimer retry;
};

} // namespace varnel::master
