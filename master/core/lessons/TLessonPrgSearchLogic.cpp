#include "master/core/lessons/TLessonPrgSearchLogic.h"

#include "master/core/Logging.h"
#include "master/core/db/ProgramTrees.h"
#include "master/core/net/WireText.h"
#include "master/core/server/ProgramTreeFile.h"

#include "common/DocumentLimits.h"
#include "common/TKvStreams.h"
#include "common/TreeListStream.h"

#include <functional>

namespace varnel::master::lessons {

void TLessonPrgSearchLogic::clearTree()
{
    loaded = false;
    programs.clear();
    iconBytes.clear();
    checked.clear();
}

void TLessonPrgSearchLogic::open(bool several)
{
    severalAllowed = several;
    clearTree();
    roomNames = db::ProgramTrees(db).rooms();
    currentRoom = -1;
    chooseRoom(0);
}

bool TLessonPrgSearchLogic::chooseRoom(int index)
{
    clearTree();
    if (index < 0 || index >= roomNames.size())
        return false;
    currentRoom = index;
    const QString file = ProgramTreeFile::path(dataBaseDir, roomNames[index]);
    if (file.isEmpty())
        return false;
    TKvStreams container;
    try {
        container.SetReadLimits(limits::ProgramTree);
        container.LoadFromFile(file.toStdString());
        std::string tree;
        container.GetStream("TREE", tree);
        programs = TreeListStream::parse(tree, limits::ShortcutTree);
    } catch (const std::exception& error) {
        qCInfo(masterLog) << "no programs of room" << roomNames[index] << ":" << error.what();
        programs.clear();
        return false;
    }
    const std::vector<std::string> names = container.Names();
    for (int i = 0; i < MaxIcons; ++i) {
        const std::string name = std::to_string(i);
        if (std::find(names.begin(), names.end(), name) == names.end())
            break;
        std::string bytes;
        container.GetStream(name, bytes);
        if (bytes.empty() || qsizetype(bytes.size()) > MaxIconBytes)
            break;
        iconBytes.emplace_back(bytes.data(), qsizetype(bytes.size()));
    }
    loaded = true;
    return true;
}

const TreeNode* TLessonPrgSearchLogic::row(const RowPath& path) const
{
    const std::vector<TreeNode>* level = &programs.rows;
    const TreeNode* node = nullptr;
    for (int index : path) {
        if (index < 0 || index >= int(level->size()))
            return nullptr;
        node = &(*level)[std::size_t(index)];
        level = &node->children;
    }
    return node;
}

bool TLessonPrgSearchLogic::canCheck(const RowPath& path) const
{
    const TreeNode* node = row(path);
    return node && node->children.empty();
}

void TLessonPrgSearchLogic::setChecked(const RowPath& path, bool on)
{
    if (!on)
        checked.erase(path);
    else if (severalAllowed && canCheck(path))
        checked.insert(path);
}

TLessonPrg TLessonPrgSearchLogic::choice(const RowPath& focused) const
{
    auto program = [](const TreeNode& node) {
        return db::LessonProgramRow{net::fromWire(node.value(0)), net::fromWire(node.value(2))};
    };
    TLessonPrg chosen;
    if (!severalAllowed) {
        if (const TreeNode* node = row(focused))
            chosen.push_back(program(*node));
        return chosen;
    }
    RowPath path;
    std::function<void(const std::vector<TreeNode>&)> walk = [&](const std::vector<TreeNode>& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            path.push_back(int(i));
            if (checked.count(path))
                chosen.push_back(program(rows[i]));
            walk(rows[i].children);
            path.pop_back();
        }
    };
    walk(programs.rows);
    return chosen;
}

} // namespace varnel::master::lessons
