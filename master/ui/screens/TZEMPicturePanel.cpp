#include "master/ui/screens/TZEMPicturePanel.h"

#include "master/ui/UiLogging.h"
#include "platform/JpegCodec.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QMenu>
#include <QPixmap>
#include <QVBoxLayout>

namespace varnel::master {

QImage toImage(const Bitmap& bitmap)
{
    if (bitmap.isNull())
        return {};
    return QImage(bitmap.pixels.data(), bitmap.width, bitmap.height, bitmap.bytesPerLine(), QImage::Format_RGB32).copy();
}

QImage gradientPicture(int width, int height, QColor top, QColor bottom)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(image.rect(), gradient);
    return image;
}

PanelWithShadow makePanelWithShadow(QWidget* parent, QPoint place, QSize size, int shadowOffset, const QString& shadowColour,
    const QImage& caption, const QImage& placeholder)
{
    auto* shadow = new QFrame(parent);
    shadow->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(shadowColour));
    shadow->setGeometry(QRect(place + QPoint(shadowOffset, shadowOffset), size));
    shadow->show();
    auto* panel = new TZEMPicturePanel(parent);
    panel->setPanelSize(size);
    panel->setCaptionImage(caption);
    panel->setPlaceholder(placeholder);
    shadow->stackUnder(panel);
    return {panel, shadow};
}

TZEMPicturePanel::TZEMPicturePanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("TZEMPicturePanel"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xE6, 0xE6, 0xFF)); // 0x00FFE6E6 as blue, green, red
    setPalette(colours);
    hide();

    caption = new QWidget(this);
    caption->setFixedHeight(CaptionHeight);
    captionImage = new QLabel(caption);
    captionImage->setScaledContents(true);
    QFont font(QStringLiteral("Arial"), 8);
    roomLabel = new QLabel(caption);
    signLabel = new QLabel(caption);
    for (QLabel* label : {roomLabel, signLabel}) {
        label->setFont(font);
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("color: #FFFF00; background: transparent;"));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setPanelSize({PanelWidth, PanelHeight});

    pictureArea = new QLabel(this);
    pictureArea->setScaledContents(true);
    pictureArea->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(caption);
    layout->addWidget(pictureArea, 1);

    menu = new QMenu(this);
    BigImageItem = menu->addAction(QStringLiteral("Bild vergrößern"), this, [this] { emit OnBigImageClick(this); });
    MessageItem = menu->addAction(QStringLiteral("Mitteilung senden"), this, [this] { emit OnMessageClick(this); });
    VNCControlItem = menu->addAction(QStringLiteral("VNC Fernsteuerung"), this, [this] { emit OnVNCControlClick(this); });
    ProcessListItem = menu->addAction(QStringLiteral("Laufende Anwendungen"), this, [this] { emit OnProcessListClick(this); });
}

void TZEMPicturePanel::setPanelSize(QSize size)
{
    setFixedSize(size);
    captionImage->setGeometry(0, 0, size.width(), CaptionHeight);
    roomLabel->setGeometry(4, 0, size.width() - 8, 14);
    signLabel->setGeometry(4, 13, size.width() - 8, 14);
}

void TZEMPicturePanel::setClientSign(const QString& sign)
{
    clientSign = sign;
    signLabel->setText(sign);
}

void TZEMPicturePanel::setRoomSign(const QString& room)
{
    roomSign = room;
    roomLabel->setText(room);
}

void TZEMPicturePanel::setImage(const QByteArray& jpeg)
{
    Bitmap bitmap;
    try {
        bitmap = JpegCodec::decode(std::string_view(jpeg.constData(), std::size_t(jpeg.size())), width(), height());
    } catch (const std::exception& error) {
        qCInfo(uiLog) << "picture of" << IP << "not shown:" << error.what(); // the placeholder stands in
    }
    setPicture(bitmap);
}

void TZEMPicturePanel::setPicture(const Bitmap& bitmap)
{
    shown = toImage(bitmap);
    refreshPicture();
}

void TZEMPicturePanel::setPlaceholder(const QImage& image)
{
    placeholder = image;
    refreshPicture();
}

void TZEMPicturePanel::setCaptionImage(const QImage& caption)
{
    captionImage->setPixmap(QPixmap::fromImage(caption));
}

void TZEMPicturePanel::refreshPicture()
{
    const QImage& image = shown.isNull() ? placeholder : shown;
    pictureArea->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

void TZEMPicturePanel::PlacePanel(int x, int y, const QString& room, const QString& sign, const Bitmap& bitmap)
{
    move(x, y);
    setClientSign(sign);
    setRoomSign(room);
    setPicture(bitmap);
    show();
}

void TZEMPicturePanel::contextMenuEvent(QContextMenuEvent* event)
{
    menu->popup(event->globalPos());
}

bool TZEMPicturePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pictureArea && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        emit OnClick(this);
    if (watched == pictureArea && event->type() == QEvent::MouseButtonDblClick) {
        emit OnDblClick(this);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace varnel::master
