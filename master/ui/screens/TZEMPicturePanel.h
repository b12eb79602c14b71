#pragma once
// `TZEMPicturePanel`: one pupil PC's screenshot with a caption strip (room above, PC name below)
// and a context menu of four items. Used by the thumbnail grid, the speed bar and the live seat
// plan; they place panels and connect the signals. A panel is 200 by 150 pixels unless its owner
// gives it another size (the speed bar's are 110 by 100); pictures are decoded for that size.
#include "platform/Bitmap.h"

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QString>

class QLabel;
class QMenu;
class QAction;

namespace varnel::master {

class TZEMPicturePanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int PanelWidth = 200, PanelHeight = 150, CaptionHeight = 28;

    explicit TZEMPicturePanel(QWidget* parent = nullptr);

    // The panel's size; the caption strip keeps its height and takes the whole width.
    void setPanelSize(QSize size);

    QString ClientSign() const { return clientSign; }
    void setClientSign(const QString& sign);
    QString RoomSign() const { return roomSign; }
    void setRoomSign(const QString& room);
    QString IP;

    // `Image`: loads a JPEG picture; bytes that are no picture show the placeholder.
    void setImage(const QByteArray& jpeg);
    // A decoded picture; an empty bitmap shows the placeholder.
    void setPicture(const Bitmap& bitmap);
    void setPlaceholder(const QImage& placeholder);
    void setCaptionImage(const QImage& caption);
    const QImage& picture() const { return shown; }
    bool showsPlaceholder() const { return shown.isNull(); }

    // `PlacePanel`: position, signs and picture, then visible.
    void PlacePanel(int x, int y, const QString& room, const QString& clientSign, const Bitmap& bitmap);

    QMenu* MyPopUp() const { return menu; }
    QAction* BigImageItem;
    QAction* MessageItem;
    QAction* VNCControlItem;
    QAction* ProcessListItem;

signals:
    void OnBigImageClick(TZEMPicturePanel* panel);
    void OnMessageClick(TZEMPicturePanel* panel);
    void OnVNCControlClick(TZEMPicturePanel* panel);
    void OnProcessListClick(TZEMPicturePanel* panel);
    void OnDblClick(TZEMPicturePanel* panel);
    // A left click on the picture.
    void OnClick(TZEMPicturePanel* panel);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshPicture();

    QString clientSign, roomSign;
    QWidget* caption;
    QLabel* roomLabel;
    QLabel* signLabel;
    QLabel* captionImage;
    QLabel* pictureArea;
    QMenu* menu;
    QImage shown;
    QImage placeholder;
};

// A new panel of `size` with its caption strip and placeholder, and its shadow: a frame of the same
// size `shadowOffset` pixels right and down of (x, y), in `shadowColour`, under the panel. Both are
// children of `parent`; the caller places the panel with PlacePanel.
struct PanelWithShadow {
    TZEMPicturePanel* panel;
    QFrame* shadow;
};
PanelWithShadow makePanelWithShadow(QWidget* parent, QPoint place, QSize size, int shadowOffset, const QString& shadowColour,
    const QImage& caption, const QImage& placeholder);

// The picture of a bitmap, as Qt draws it (the bitmap's layout is Qt's RGB32).
QImage toImage(const Bitmap& bitmap);
// A picture running from `top` to `bottom`: the panels' caption strips and placeholders.
QImage gradientPicture(int width, int height, QColor top, QColor bottom);

} // namespace varnel::master
