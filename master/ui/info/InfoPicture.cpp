#include "master/ui/info/InfoPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

namespace varnel::master {

InfoPicture::InfoPicture(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void InfoPicture::setPicture(const QImage& picture)
{
    shown = picture;
    update();
}

void InfoPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (shown.isNull())
        painter.fillRect(rect(), palette().window());
    else
        painter.drawImage(rect(), shown);
}

QImage InfoPicture::pagePicture(int page, QSize size)
{
    struct Look {
        QColor from, to;
        const char* title;
    };
    static const std::array<Look, 5> looks{{
        {QColor(0x1F, 0x3A, 0x6B), QColor(0x6F, 0x9F, 0xD8), "Varnel"},
        {QColor(0x1B, 0x5E, 0x4A), QColor(0x8C, 0xCF, 0xB0), "Klassenraum"},
        {QColor(0x5B, 0x2C, 0x6F), QColor(0xC3, 0x9B, 0xD3), "Unterricht"},
        {QColor(0x23, 0x3D, 0x5C), QColor(0xD6, 0xE4, 0xF0), "Information"},
        {QColor(0x7A, 0x3B, 0x12), QColor(0xF0, 0xC2, 0x7A), "Netzwerk"},
    }};
    const Look& look = looks[std::size_t(std::clamp(page, 0, 4))];
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, look.from);
    sky.setColorAt(1, look.to);
    painter.fillRect(image.rect(), sky);
    // A row of screens, the console's motif: one teacher's PC and the pupils' PCs it watches.
    painter.setPen(QPen(QColor(255, 255, 255, 90), 3));
    painter.setBrush(QColor(255, 255, 255, 40));
    const int screenWidth = size.width() / 9, screenHeight = screenWidth * 3 / 4;
    for (int i = 0; i < 6; ++i) {
        const int x = size.width() / 12 + i * (screenWidth + screenWidth / 3);
        const int y = size.height() - screenHeight * 2 - (i % 2) * screenHeight / 3;
        painter.drawRoundedRect(x, y, screenWidth, screenHeight, 6, 6);
        painter.drawLine(x + screenWidth / 2, y + screenHeight, x + screenWidth / 2, y + screenHeight + 14);
    }
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(size.height() / 9);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, 200));
    painter.drawText(QRect(0, size.height() / 10, size.width() - size.width() / 20, size.height() / 5),
        Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8(look.title));
    return image;
}

} // namespace varnel::master
