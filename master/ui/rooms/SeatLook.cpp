#include "master/ui/rooms/SeatLook.h"

#include <QPainter>
#include <QTransform>

namespace varnel::master::rooms {

namespace {

// The workplace seen from above, facing up: the screen on the desk's far edge, the keyboard in
// front of it, the chair below the desk.
QPixmap facingUp()
{
    QPixmap picture(40, 40);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 50, 30), 1));
    p.setBrush(QColor(190, 150, 100));
    p.drawRect(3, 4, 33, 18); // desk
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(11, 5, 17, 4); // screen
    p.setBrush(QColor(60, 110, 200));
    p.drawRect(12, 6, 15, 2); // its glass
    p.setBrush(QColor(225, 225, 225));
    p.drawRect(11, 13, 17, 4); // keyboard
    p.setBrush(QColor(80, 80, 80));
    p.drawEllipse(QRectF(12.5, 24, 14, 12)); // chair
    p.drawRect(14, 35, 11, 3); // its back rest
    return picture;
}

QPixmap turned(int degrees)
{
    static const QPixmap up = facingUp();
    return up.transformed(QTransform().rotate(degrees));
}

} // namespace

QPixmap seatPicture(const QString& name)
{
    static const QPixmap left = turned(-90), upward = turned(0), right = turned(90), down = turned(180);
    const QString key = name.toLower();
    if (key == QLatin1String("links"))
        return left;
    if (key == QLatin1String("oben"))
        return upward;
    if (key == QLatin1String("rechts"))
        return right;
    if (key == QLatin1String("unten"))
        return down;
    return {};
}

QColor toQColor(Colour colour)
{
    const auto value = quint32(colour);
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

Colour fromQColor(const QColor& colour)
{
    return Colour(quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16));
}

} // namespace varnel::master::rooms
