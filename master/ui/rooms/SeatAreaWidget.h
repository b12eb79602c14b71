#pragma once
// The area the seats lie on (the inside of a dialog's scroll area): one TZEMTablePanel per seat
// of its SeatArea, made when the seat is placed, and behind them the background and, while it is
// shown, the grid (lines every 20 pixels). Any drag that passes over it or over a seat's label
// is announced, for the editors' changed flag. The area is at least the standard 713 x 490 and
// grows to hold every seat (with a margin), so the scroll area around it reaches each one.
#include "master/core/rooms/SeatArea.h"

#include <QWidget>

#include <optional>

namespace varnel::master::rooms {

class TZEMTablePanel;

class SeatAreaWidget : public QWidget {
    Q_OBJECT

public:
    SeatAreaWidget(SeatArea& area, QWidget* parent = nullptr);

    SeatArea& area() const { return seats; }
    // The panel of a seat, or null.
    TZEMTablePanel* panelOf(const Seat* seat) const;

    void setBackgroundColour(Colour colour);
    // The grid in this colour, or none.
    void setGrid(std::optional<Colour> colour);

    // The margin kept right of and below the farthest seat.
    static constexpr int Margin = 20;

signals:
    void dragPassed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void addPanel(Seat* seat);
    // Takes the size that holds every seat.
    void fitSeats();

    SeatArea& seats;
    Colour background = colours::White;
    std::optional<Colour> grid;
};

} // namespace varnel::master::rooms
