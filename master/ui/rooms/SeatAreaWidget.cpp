#include "master/ui/rooms/SeatAreaWidget.h"

#include "master/core/rooms/TRoomEditLogic.h"
#include "master/ui/rooms/SeatLook.h"
#include "master/ui/rooms/TZEMTablePanel.h"

#include <QDragEnterEvent>
#include <QPainter>

#include <algorithm>

namespace varnel::master::rooms {

SeatAreaWidget::SeatAreaWidget(SeatArea& area, QWidget* parent) : QWidget(parent), seats(area)
{
    setAcceptDrops(true);
    for (Seat* seat : seats.seats())
        addPanel(seat);
    connect(&seats, &SeatArea::seatAdded, this, &SeatAreaWidget::addPanel);
    fitSeats();
}

void SeatAreaWidget::addPanel(Seat* seat)
{
    auto* panel = new TZEMTablePanel(*seat, this);
    connect(panel, &TZEMTablePanel::dragPassed, this, &SeatAreaWidget::dragPassed);
    panel->installEventFilter(this);
    panel->show();
    fitSeats();
}

void SeatAreaWidget::fitSeats()
{
    QRect seatsRect;
    for (const TZEMTablePanel* panel : findChildren<TZEMTablePanel*>(Qt::FindDirectChildrenOnly))
        seatsRect |= panel->geometry();
    const QSize needed(std::max(TRoomEditLogic::AreaWidth, seatsRect.right() + 1 + Margin),
        std::max(TRoomEditLogic::AreaHeight, seatsRect.bottom() + 1 + Margin));
    if (needed != size())
        resize(needed);
}

bool SeatAreaWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        fitSeats();
    return QWidget::eventFilter(watched, event);
}

void SeatAreaWidget::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    if (event->removed())
        fitSeats();
}

TZEMTablePanel* SeatAreaWidget::panelOf(const Seat* seat) const
{
    for (TZEMTablePanel* panel : findChildren<TZEMTablePanel*>(Qt::FindDirectChildrenOnly))
        if (panel->seat() == seat)
            return panel;
    return nullptr;
}

void SeatAreaWidget::setBackgroundColour(Colour colour)
{
    background = colour;
    update();
}

void SeatAreaWidget::setGrid(std::optional<Colour> colour)
{
    grid = colour;
    update();
}

void SeatAreaWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), toQColor(background));
    if (!grid)
        return;
    p.setPen(QPen(toQColor(*grid), 1));
    for (const QLine& line : TRoomEditLogic::gridLines(width(), height()))
        p.drawLine(line);
}

void SeatAreaWidget::dragEnterEvent(QDragEnterEvent* event)
{
    emit dragPassed();
    event->ignore();
}

void SeatAreaWidget::dropEvent(QDropEvent* event)
{
    event->ignore();
}

} // namespace varnel::master::rooms
