#include "master/core/server/RoomProgramTree.h"

#include "common/AtomicFile.h"
#include "common/DocumentLimits.h"
#include "common/TKvStreams.h"
#include "common/TreeListStream.h"
#include "master/core/server/ProgramTreeFile.h"

#include <QFile>

#include <exception>

namespace varnel::master {
bool RoomProgramTree::isIconFile(std::string_view bytes)
{
    return bytes.size() >= 6 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0
        && (bytes[4] != 0 || bytes[5] != 0);
}

bool RoomProgramTree::load(const QString& dataBaseDir, const QString& room)
{
    tree.clear();
    icons.clear();
    const QString file = ProgramTreeFile::path(dataBaseDir, room);
    if (file.isEmpty() || !QFile::exists(file))
        return false;
    try {
        read(readWholeFile(QFile::encodeName(file).toStdString()));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void RoomProgramTree::read(std::string_view bytes)
{
    tree.clear();
    icons.clear();
    TKvStreams container;
    container.SetReadLimits(limits::ProgramTree);
    container.LoadFromStream(bytes);
    for (std::size_t n = 0; n < container.Count(); ++n) {
        std::string icon;
        container.GetStream(std::to_string(n), icon);
        if (!isIconFile(icon))
            break;
        icons.append(QByteArray::fromStdString(icon));
    }
    std::string treeBytes;
    container.GetStream("TREE", treeBytes);
    TreeListStream::ReadOptions options;
    options.limits = limits::ShortcutTree;
    TreeListStream::read(treeBytes, tree, options);
}

} // namespace varnel::master
