#pragma once
// The area the seats lie on (the inside of a dialog's scroll area): one TZEMTablePanel per seat
// of its SeatArea, made when the seat is placed, and behind them the background and, while it is
// shown, the grid (lines every 20 pixels). Any drag that passes over it or over a seat's label
// is announced, for the editors' changed flag.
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

signals:
    void dragPassed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void addPanel(Seat* seat);

    SeatArea& seats;
    Colour background = colours::White;
    std::optional<Colour> grid;
};

} // namespace varnel::master::rooms
