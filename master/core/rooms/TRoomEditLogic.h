#pragma once
// The room editor without its window: mode 1 lays out a new room, mode 2 changes a stored one.
// The seats lie on a SeatArea; new seats take the editor's direction and colours; the registered
// PCs are listed to be dragged onto seats. Saving writes the room's ".rom" file and its ROOMS row
// (a new room's row only once its file is written, so no row points at a missing file). Only a
// save that wrote the room switches to mode 2, so a later save never writes a file without an
// ident. Main thread only.
#include "master/core/db/RegisteredClients.h"
#include "master/core/rooms/EditorMode.h"
#include "master/core/rooms/SeatArea.h"

#include <QLine>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::rooms {

class TRoomEditLogic : public QObject, public EditorMode {
    Q_OBJECT

public:
    static inline const QString NameMissing = QStringLiteral("Die Raumbezeichnung muss angegeben werden!");
    static inline const QString DeleteAllQuestion =
        QStringLiteral("Sind Sie sicher, dass sie alle Arbeitsplätze löschen wollen?");

    static constexpr Colour DefaultSeatColour = 16762566; // light blue
    static constexpr Colour DefaultGridColour = 15921906; // light grey
    static constexpr Colour DefaultSelColour = 255;       // red
    static constexpr Colour DefaultFontColour = 8388608;  // navy
    static constexpr Colour AreaColour = 13434875;
    // The seat area's least size; it grows to hold every seat.
    static constexpr int AreaWidth = 713;
    static constexpr int AreaHeight = 490;
    static constexpr int GridStep = 20;
    static constexpr int ShiftStep = 2;

    explicit TRoomEditLogic(TMainObject& main, QObject* parent = nullptr);

    SeatArea& area() { return seats; }

    // `OpenRoomEditor`'s preparation: mode, room ident, the four colours' defaults, grid shown.
    void open(int mode, const QString& roomIdent);
    // The editor's activation: empty name, the PC list, the header, in mode 2 `LoadRoom`;
    // the editor is not changed then.
    void activate();
    // Every close: the seats go.
    void closed() { seats.clearSeats(); }

    const QString& roomIdent() const { return ident; }
    // A drag passed over the scroll area.
    void dragPassed() { markChanged(); }

    const QString& name() const { return roomName; }
    void setName(const QString& text);

    // `FillPCTree`: the registered PCs ordered by room, then name (values trimmed).
    const std::vector<db::RegisteredClientRow>& pcRows() const { return pcs; }

    // The direction toggle: the seat code of the pressed one ("nach unten" at first), or none.
    std::optional<int> direction() const { return toggle; }
    void setDirection(std::optional<int> seatCode) { toggle = seatCode; }

    Colour seatColour = DefaultSeatColour;
    Colour gridColour = DefaultGridColour;
    Colour selColour = DefaultSelColour;
    Colour fontColour = DefaultFontColour;
    bool gridVisible = true;

    // `DrawGrid`: the grid's lines for an area of this size.
    static std::vector<QLine> gridLines(int width, int height);

    // "Neuen Arbeitsplatz", "Ausführen" of "Mehrfachanlage", "Arbeitsplatz löschen", "Alles
    // löschen" (asks first), the four shift buttons. A new seat, and a new block of rows of seats
    // as a whole, takes the first place from the top left where it covers no seat
    // (SeatPlacement::firstFree).
    Seat* NewSeat();
    void CreateRows(int rows, int seatsPerRow);
    void DeleteSelected();
    void DeleteAll();
    void Shift(int dx, int dy);

    // `SaveRoom`: true when the editor may go on; `wrote` tells whether the room was stored.
    bool SaveRoom(EditorDialog::Saving saving = EditorDialog::Saving::Leave);
    // The buttons: true when the editor closes with OK ("Schließen") or goes on.
    bool Close() { return SaveRoom(); }
    bool New();
    bool Save();

    // `LoadRoom` (mode 2): the room's name and its seats; a file that cannot be read is reported
    // and gives no seats.
    void LoadRoom();

private:
    Seat* makeSeat(int left, int top);
    // The size of a new seat: that of the pressed direction, else the construction layout's.
    QSize newSeatSize() const;
    bool writeRoom();

    TMainObject& main;
    SeatArea seats;
    QString ident;
    QString roomName;
    std::optional<int> toggle = 3;
    std::vector<db::RegisteredClientRow> pcs;
};

} // namespace varnel::master::rooms
