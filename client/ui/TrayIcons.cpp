#include "client/ui/TrayIcons.h"

#include <QPainter>
#include <QPixmap>

namespace varnel::client {

namespace {

QColor colourOf(TrayIconName name)
{
    switch (name) {
    case TrayIconName::NoConnect:
        return QColor(128, 128, 128);
    case TrayIconName::LostConnect:
        return QColor(200, 30, 30);
    case TrayIconName::Icon:
        break;
    }
    return QColor(30, 150, 60);
}

} // namespace

QIcon trayIcon(TrayIconName name)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(colourOf(name));
    painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(QPointF(4.5, 4.5), QPointF(8, 12));
    painter.drawLine(QPointF(8, 12), QPointF(11.5, 4.5));
    painter.end();
    return QIcon(pixmap);
}

} // namespace varnel::client
