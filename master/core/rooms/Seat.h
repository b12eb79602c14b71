#pragma once
// One workplace of a computer room without its widget (`TZEMTablePanel` shows it): the PC and the
// pupil on it, its viewing direction, its colours, its lamp and the state of its popup menu. The
// setters do what the panel's setters do (label texts, lamp colour: the setter called last
// decides); `changed` tells the panel to draw again. Colours are 0x00BBGGRR values, as the room
// files keep them. A seat belongs to a SeatArea. Main thread only.
#include "master/core/ShownNames.h"
#include "master/core/rooms/SeatGeometry.h"

#include <QObject>
#include <QString>

#include <array>

namespace varnel::master::rooms {

class SeatArea;

// The commands of the seat's popup menu.
enum class SeatCommand {
    DeleteSeat,      // "Löschen" › "Platz löschen"
    ClearAssignment, // "Löschen" › "Zuordnung löschen"
    ClearPC,         // "Löschen" › "PC Bezeichnung löschen"
    ClearUser,       // "Löschen" › "Benutzer löschen"
    FaceLeft,        // "Blickrichtung" › "Nach links"
    FaceUp,          // "Nach oben"
    FaceRight,       // "Nach rechts"
    FaceDown,        // "Nach unten"
    Snapshot,        // "Bildschirm Schnappschuss"
    Vnc,             // "VNC Steuerung"
    Message,         // "Mitteilung"
    Collect,         // "Aufgabe einsammeln" (the live plan: "Laufende Anwendungen")
};

// The top-level items of the popup menu by position, as the dialogs address them.
enum class SeatMenuItem { Delete = 0, Direction = 1, Colours = 2, Snapshot = 4, Vnc = 5, Message = 6, Collect = 8 };

struct SeatMenuEntry {
    bool enabled = true;
    bool visible = true;
};

class Seat : public QObject {
    Q_OBJECT

public:
    static constexpr int MenuItemCount = 9;
    static constexpr int DeleteSubItemCount = 4;

    explicit Seat(SeatArea& area);

    SeatArea& area() const { return owner; }

    // The seat's name ("PC" and a number), unique within its area.
    const QString& name() const { return seatName; }
    void setName(const QString& name) { seatName = name; }

    int left() const { return x; }
    int top() const { return y; }
    void moveTo(int left, int top);
    // Where the parts sit: the layout of the last valid direction, the construction layout before.
    const SeatGeometry& geometry() const { return shape; }
    int width() const { return shape.size.width(); }
    int height() const { return shape.size.height(); }

    // Fields, named as the panel names them.
    QString OnlineRoom;
    QString PCIdent;
    QString OnlineIP;
    Colour SelColor = 0;
    bool Selected = false;

    const QString& PCName() const { return pcName; }
    const QString& FirstName() const { return firstName; }
    const QString& LastName() const { return lastName; }
    bool Online() const { return online; }
    bool HasPC() const { return hasPC; }
    quint8 Direction() const { return direction; }
    Colour FontColor() const { return fontColor; }
    Colour SeatColor() const { return seatColor; }
    bool Editable() const { return editable; }

    void setPCName(const QString& text);
    void setFirstName(const QString& text);
    void setLastName(const QString& text);
    void setOnline(bool on);
    void setHasPC(bool has);
    void setFontColor(Colour colour);
    void setSeatColor(Colour colour);
    void SetEditable(bool on);
    void SetDirection(quint8 code);

    // What label 1 and label 2 show.
    const QString& pcLabel() const { return pcName; }
    QString pupilLabel() const { return shownNames(firstName, lastName); }
    // The lamp of the PC's state; lamp 2 is always grey.
    Colour lampColour() const { return lamp; }
    // The colour both labels are drawn in: navy until FontColor is set.
    Colour labelColour() const { return shownFont; }
    // The background shown now: SeatColor, or SelColor while picked by a double click.
    Colour background() const { return shownBackground; }
    // True while the seat shows the hand pointer (picked by a double click).
    bool showsHand() const { return hand; }
    // The checked direction item (0 left .. 3 down by internal code), or -1 for none.
    int checkedDirection() const { return checked; }

    // The popup menu's state: the top-level items by position and the sub-items of "Löschen".
    const SeatMenuEntry& menuItem(SeatMenuItem item) const { return items[std::size_t(item)]; }
    SeatMenuEntry& menuItem(SeatMenuItem item) { return items[std::size_t(item)]; }
    bool deleteSubItemEnabled(SeatCommand command) const;
    void setDeleteSubItemEnabled(SeatCommand command, bool enabled);
    // The caption of the last item ("Aufgabe einsammeln" unless a dialog relabels it).
    QString collectCaption = QStringLiteral("Aufgabe einsammeln");

    // Runs a menu command. "Platz löschen" removes the seat from its area (and deletes it later).
    void run(SeatCommand command);

    // A dropped tree row: "PC" (values: group, PC name, PC ident) or "User" (Name, Vorname, ident).
    // Any other source, or one without a row, changes nothing. True when it took the row.
    bool takeDrop(const QString& sourceName, const QStringList& row);

    // Called by the area's selection.
    void showSelected(bool selected);
    // Marks the seat so that it stands out (the live plan's PC named by the lesson view): red
    // background, white labels. Unmarked it shows what it showed before; its own colours stay.
    void setMarked(bool on);
    bool marked() const { return isMarked; }

signals:
    void changed();
    void moved();
    void snapshotRequested(varnel::master::rooms::Seat* seat);
    void vncRequested(varnel::master::rooms::Seat* seat);
    void messageRequested(varnel::master::rooms::Seat* seat);
    void collectRequested(varnel::master::rooms::Seat* seat);

private:
    void applyEditable();

    SeatArea& owner;
    QString seatName;
    int x = 0;
    int y = 0;
    QString pcName, firstName, lastName;
    bool online = false;
    bool hasPC = false;
    quint8 direction = 0;
    Colour fontColor = 0;
    Colour seatColor = 0;
    bool editable = false;
    Colour lamp = colours::Grey;
    Colour shownFont = colours::Navy;
    Colour shownBackground = colours::LightGreen;
    bool hand = false;
    bool isMarked = false;
    Colour unmarkedFont = colours::Navy;
    Colour unmarkedBackground = colours::LightGreen;
    int checked = -1;
    SeatGeometry shape = constructionGeometry();
    std::array<SeatMenuEntry, MenuItemCount> items{};
    std::array<bool, DeleteSubItemCount> deleteSubItems{true, true, true, true};
};

} // namespace varnel::master::rooms
