#pragma once
// A room's stored program tree ("<room>.prg", a `ProgramTree` container) as the windows show it:
// the `ShortcutTree` and the icons, icon n at index n, read up to the first number that is missing
// or holds no icon file. Main thread or any other; plain file reading.
#include "common/TreeList.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <string_view>

namespace varnel::master {

struct RoomProgramTree {
    TreeList tree;
    QList<QByteArray> icons;

    // Loads the file of `room` below `dataBaseDir`. A missing, refused or damaged file, and one
    // past the bounds of a real program tree, gives false and keeps what was read before the
    // damage (possibly nothing).
    bool load(const QString& dataBaseDir, const QString& room);
    // Reads the bytes of a `ProgramTree` container within the bounds of a real one
    // (common/DocumentLimits.h); throws FormatError for a damaged container or one past them.
    void read(std::string_view container);

    // True for bytes that start like a Windows icon file (reserved 0, type 1, at least one image).
    static bool isIconFile(std::string_view bytes);
};

} // namespace varnel::master
