#pragma once
// The room layout and seat plan files (".rom"): a tree-list stream with one row of 11 texts per
// seat (`WSign`, `WLeft`, `WTop`, `WDirection`, `WColor`, `WSelColor`, `WFontColor`, `WPCName`,
// `WPCIdent`, `WFirstName`, `WLastName`), texts in the ANSI code page, numbers in decimal. The file's
// direction code differs from the seat's: file 2 is down and 3 is right. A file is checked whole
// before any seat is made, so a damaged file gives no seats at all, never half a room that a
// later save would store. Main thread only.
#include "master/core/rooms/SeatGeometry.h"

#include "common/TreeList.h"

#include <QString>

#include <stdexcept>
#include <vector>

namespace varnel::master::rooms {

class Seat;
class SeatArea;

// A room file that cannot be read or written; the text says why, in German for the teacher.
class SeatFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One seat as a file row; `direction` in the seat's own code.
struct SeatRow {
    QString sign;
    int left = 0;
    int top = 0;
    int direction = 0;
    Colour color = 0;
    Colour selColor = 0;
    Colour fontColor = 0;
    QString pcName, pcIdent, firstName, lastName;
    bool operator==(const SeatRow&) const = default;
};

// Who makes the seats, and so how they behave (`CreateSeatsFromRows`).
enum class SeatVariant { RoomEditor, SeatPlanEditor, LivePlan };

// Direction codes: the seat's 0, 1, 2, 3 are the file's 0, 1, 3, 2; other values pass unchanged.
int fileDirection(int seatDirection);
int seatDirection(int fileDirection);

SeatRow rowOf(const Seat& seat);
std::vector<SeatRow> rowsOf(const SeatArea& area);

// The rows as the file's tree; and back, checked whole: throws SeatFileError for a row whose
// number is not a decimal integer or whose name repeats one before it.
TreeList toTree(const std::vector<SeatRow>& rows);
std::vector<SeatRow> fromTree(const TreeList& tree);

// `WriteSeatRows`: the area's seats into the file (written to a temporary file, then renamed).
// Throws SeatFileError.
void WriteSeatRows(const SeatArea& area, const QString& path);
// Reads and checks a whole file. Throws SeatFileError for a missing, unreadable or damaged file.
std::vector<SeatRow> readSeatFile(const QString& path);
// `CreateSeatsFromRows`: one seat per row, in row order, made as the variant says. A seat that
// would cover one made before it is put at the nearest place where it covers none
// (SeatPlacement::nearestFree); the file is not touched.
void CreateSeatsFromRows(SeatArea& area, const std::vector<SeatRow>& rows, SeatVariant variant);

} // namespace varnel::master::rooms
