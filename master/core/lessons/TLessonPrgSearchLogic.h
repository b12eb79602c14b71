#pragma once
// The program chooser ("Registrierte Programme") without its window: the rooms that have a stored
// program tree, and the tree of the chosen room read from "<room>.prg" in the database folder (a
// `ProgramTree` container: the `ShortcutTree` as "TREE", the icons as "0", "1", ...). With several
// programs allowed, the teacher checks rows (only rows without children); otherwise the focused row
// is the choice. A choice is a list of (name, path): value 0 and value 2 of each row.
// A room name that would leave the database folder loads nothing. Main thread only.
#include "master/core/db/Lessons.h"

#include "common/TreeList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <set>
#include <vector>

namespace varnel::master::lessons {

// `TLessonPrg`: the chooser's answer.
using TLessonPrg = std::vector<db::LessonProgramRow>;

class TLessonPrgSearchLogic {
public:
    static inline const QString NothingFound = QStringLiteral("...Es konnten keine Programme gefunden werden...");
    // Icons beyond these are not read: a tree from a pupil PC cannot make the master hold more.
    static constexpr int MaxIcons = 4096;
    static constexpr qsizetype MaxIconBytes = 256 * 1024;

    // A row of the tree: the indexes from the top level down.
    using RowPath = std::vector<int>;

    TLessonPrgSearchLogic(db::Database& database, QString dataBaseDir)
        : db(database), dataBaseDir(std::move(dataBaseDir))
    {
    }

    // When shown: empties everything, lists the rooms, chooses the first and loads its programs.
    // Database errors throw db::DatabaseError.
    void open(bool several);
    bool several() const { return severalAllowed; }
    const QStringList& rooms() const { return roomNames; }
    int roomIndex() const { return currentRoom; }
    // Loads the programs of a room; false (tree hidden) when its file cannot be read.
    bool chooseRoom(int index);

    bool treeVisible() const { return loaded; }
    bool checkColumnVisible() const { return severalAllowed; }
    const TreeList& tree() const { return programs; }
    // The icons' bytes in image-list order ("0", "1", ... up to the first missing entry).
    const std::vector<QByteArray>& icons() const { return iconBytes; }

    const TreeNode* row(const RowPath& path) const;
    // Rows with children cannot be checked.
    bool canCheck(const RowPath& path) const;
    bool isChecked(const RowPath& path) const { return checked.count(path) > 0; }
    void setChecked(const RowPath& path, bool on);

    // "Übernehmen": several: every checked row in tree order; one: the focused row (none when empty).
    TLessonPrg choice(const RowPath& focused) const;

private:
    void clearTree();

    db::Database& db;
    QString dataBaseDir;
    bool severalAllowed = false;
    QStringList roomNames;
    int currentRoom = -1;
    bool loaded = false;
    TreeList programs;
    std::vector<QByteArray> iconBytes;
    std::set<RowPath> checked;
};

} // namespace varnel::master::lessons
