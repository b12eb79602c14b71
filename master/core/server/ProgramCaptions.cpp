#include "master/core/server/ProgramCaptions.h"

#include "master/core/server/RoomProgramTree.h"

#include "common/Cp1252.h"

#include <algorithm>

namespace varnel::master {

namespace {

QString fromWire(const std::string& text)
{
    return QString::fromStdString(cp1252ToUtf8(text));
}

} // namespace

ProgramCaptions::ProgramCaptions(const TreeList& tree)
{
    for (const TreeNode& row : tree.rows)
        add(row);
}

void ProgramCaptions::add(const TreeNode& row)
{
    // Only shortcuts (rows without children) are programs; the first row of a path wins.
    if (row.children.empty() && !row.value(0).empty() && !row.value(2).empty()) {
        const QString path = fromWire(row.value(2));
        if (!byPath.contains(path))
            byPath.insert(path, fromWire(row.value(0)));
    }
    for (const TreeNode& child : row.children)
        add(child);
}

ProgramCaptions ProgramCaptions::ofRoom(const QString& dataBaseDir, const QString& room)
{
    RoomProgramTree stored;
    stored.load(dataBaseDir, room);
    return ProgramCaptions(stored.tree);
}

QString ProgramCaptions::captionOf(const QString& link) const
{
    const auto found = byPath.constFind(link.trimmed());
    return found != byPath.constEnd() ? *found : fileCaption(link);
}

QString ProgramCaptions::fileCaption(const QString& link)
{
    const qsizetype slash = std::max(link.lastIndexOf(QLatin1Char('\\')), link.lastIndexOf(QLatin1Char('/')));
    QString name = link.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return name;
}

} // namespace varnel::master
