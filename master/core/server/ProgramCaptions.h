#pragma once
// The names a room's program tree gives its programs, as the pupil PCs' desktops show them (a
// scanned entry's Name), found by the entry's path (value 2 of a tree row, the `MAP_LINK` of a
// profile's program). A path is what finds a program; its name may change with every scan. A
// program the tree does not hold (scanned again without it, or no tree at all) keeps the name of
// its entry's file. Main thread or any other.
#include "common/TreeList.h"

#include <QHash>
#include <QString>

namespace varnel::master {

class ProgramCaptions {
public:
    ProgramCaptions() = default;
    explicit ProgramCaptions(const TreeList& tree);
    // The tree stored for `room` below `dataBaseDir`; none when it is missing or damaged.
    static ProgramCaptions ofRoom(const QString& dataBaseDir, const QString& room);

    // The name of the program whose entry lies at `link`.
    QString captionOf(const QString& link) const;
    // The entry's file name without its extension: what a PC without the entry calls it.
    static QString fileCaption(const QString& link);

private:
    void add(const TreeNode& row);

    QHash<QString, QString> byPath;
};

} // namespace varnel::master
