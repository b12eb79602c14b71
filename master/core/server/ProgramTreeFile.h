#pragma once
// Where a room's program tree is kept: "<room>.prg" in the database folder. Room names come from
// the pupil PCs, so a name that could leave that folder is refused: empty, "." or "..", or
// holding a path separator, ':' or a control byte.
#include <QString>

namespace varnel::master {

class ProgramTreeFile {
public:
    static inline const QString Extension = QStringLiteral(".prg");

    static bool isSafeRoomName(const QString& room);
    // The file of `room` below `dataBaseDir`; empty when the name is refused or the path would
    // not stay directly inside the folder.
    static QString path(const QString& dataBaseDir, const QString& room);
};

} // namespace varnel::master
