#pragma once
// The panel of one seat: its picture by viewing direction, the PC name (label 1), the pupil
// (label 2), the PC's lamp and a grey second lamp, and the seat's popup menu. It shows a Seat
// and hands the teacher's gestures to it: a double click on the picture selects the seat, a
// selected seat in edit mode follows the mouse from a press on its background or picture until
// the button is released, and a PC or pupil row dropped anywhere on the seat is put on it. A name
// longer than its label widens the panel rather than being cut off (the seat's own parts keep
// their places). The panel goes when its seat is deleted. The colour dialogs open without a
// nested event loop.
#include "master/core/rooms/SeatArea.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;
class QAction;
class QColorDialog;

namespace varnel::master::rooms {

class SeatLamp;
class SeatLabel;

class TZEMTablePanel : public QWidget {
    Q_OBJECT

public:
    TZEMTablePanel(Seat& seat, QWidget* parent);
    ~TZEMTablePanel() override;

    Seat* seat() const { return shown; }
    QLabel* pictureBox() const { return picture; }
    QLabel* pcLabel() const;
    QLabel* pupilLabel() const;
    QWidget* stateLamp() const;
    QWidget* otherLamp() const;
    // The popup menu as it is shown now (made again from the seat's state before each showing).
    QMenu* popupMenu();
    // The action of a command, in the menu as `popupMenu` last made it.
    QAction* action(SeatCommand command) const;
    // A drop on the seat from `source`: the current row of a tree or list named "PC" or
    // "User" goes onto the seat. True when the seat took it.
    bool dropFrom(QObject* source);
    // The colour dialog of the seat (made on first use).
    QColorDialog* colourDialog();

signals:
    // A drag passed over the seat.
    void dragPassed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class ColourTarget { Font, Seat, Selection };

    void showSeat();
    void followSeat();
    void buildMenu();
    void chooseColour(ColourTarget target);
    bool startMove(const QPoint& globalPos);

    QPointer<Seat> shown;
    QLabel* picture;
    SeatLabel* label1;
    SeatLabel* label2;
    SeatLamp* lamp1;
    SeatLamp* lamp2;
    QMenu* menu;
    QColorDialog* dialog = nullptr;
    QColor lastChosen = Qt::black;
    bool moving = false;
    QPoint grabOffset;
    // Where the seat's own corner lies in the panel (not at 0,0 while a long name widens it).
    QPoint origin;
};

} // namespace varnel::master::rooms
