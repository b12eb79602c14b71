// Naming 200 running processes of a pupil PC by the room's program tree, as "Laufende Anwendungen"
// does: an honest room of 60 profiles with 1000 shortcuts each (60,000 shortcuts), read from its
// ".prg" file, and a hostile tree of 2,000,000 shortcuts held in memory. Half the processes have a
// shortcut, half have none (which a walk through the tree pays in full). Prints the time of reading
// the tree, of building its index once, and of naming the processes by the index, against the
// reference: a walk through the whole tree for each process (the naming before the index).
// Goal: naming 200 processes in under a millisecond, whatever the tree.
#include "master/core/server/ProgramTreeFile.h"
#include "master/core/server/RoomProgramTree.h"
#include "master/core/server/ShortcutIndex.h"

#include "common/AtomicFile.h"
#include "common/TKvStreams.h"
#include "common/TreeListStream.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace varnel;
using namespace varnel::master;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Processes = 200;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string targetOf(int profile, int shortcut)
{
    return "/opt/programme/profil" + std::to_string(profile) + "/programm" + std::to_string(shortcut);
}

TreeList tree(int profiles, int shortcutsEach)
{
    TreeList tree;
    for (int p = 0; p < profiles; ++p) {
        TreeNode& folder = tree.addRow("schueler" + std::to_string(p));
        TreeNode& desktop = folder.addChild();
        desktop.setValue(0, "Desktop");
        desktop.children.reserve(std::size_t(shortcutsEach));
        for (int s = 0; s < shortcutsEach; ++s) {
            TreeNode& row = desktop.addChild();
            row.imageIndex = s % 16;
            row.setValue(0, "Programm " + std::to_string(s));
            row.setValue(1, targetOf(p, s));
        }
    }
    return tree;
}

// Half of them started by a shortcut of the tree (spread over it), half by none.
std::vector<std::string> processes(int profiles, int shortcutsEach)
{
    std::vector<std::string> paths;
    for (int i = 0; i < Processes / 2; ++i)
        paths.push_back(targetOf(i * profiles / (Processes / 2), (i * 7919) % shortcutsEach));
    for (int i = 0; i < Processes / 2; ++i)
        paths.push_back("/usr/lib/dienst" + std::to_string(i));
    return paths;
}

// The naming before the index: every process searched through the whole tree, depth first.
const TreeNode* walk(const std::vector<TreeNode>& rows, const std::string& target)
{
    for (const TreeNode& row : rows) {
        if (row.value(1) == target)
            return &row;
        if (const TreeNode* found = walk(row.children, target))
            return found;
    }
    return nullptr;
}

void measure(const char* what, const TreeList& shortcuts, const std::vector<std::string>& paths, double loadMs)
{
    auto start = Clock::now();
    int walked = 0;
    for (const std::string& path : paths)
        walked += walk(shortcuts.rows, path) ? 1 : 0;
    const double walkMs = msSince(start);

    start = Clock::now();
    const ShortcutIndex index(shortcuts);
    const double indexMs = msSince(start);
    start = Clock::now();
    int found = 0;
    for (const std::string& path : paths)
        found += index.find(path) ? 1 : 0;
    const double lookUpMs = msSince(start);

    std::printf("%s: %zu shortcuts; reading the tree %.0f ms, building its index %.0f ms once, naming %d processes "
                "%.3f ms (%d named); reference walk per process %.0f ms (%d named), %.0f times the look-ups\n",
        what, index.size(), loadMs, indexMs, Processes, lookUpMs, found, walkMs, walked, walkMs / std::max(lookUpMs, 1e-3));
}

} // namespace

int main()
{
    QTemporaryDir folder;
    {
        const int profiles = 60, each = 1000;
        const TreeList honest = tree(profiles, each);
        TKvStreams container;
        container.SetCompressed(true);
        container.AddStream("TREE", TreeListStream::write(honest));
        std::string bytes;
        container.SaveToStream(bytes);
        writeFileAtomically(QFile::encodeName(ProgramTreeFile::path(folder.path(), QStringLiteral("Raum"))).toStdString(), bytes);
        const auto start = Clock::now();
        RoomProgramTree loaded;
        loaded.load(folder.path(), QStringLiteral("Raum"));
        const double loadMs = msSince(start);
        measure("honest room", loaded.tree, processes(profiles, each), loadMs);
    }
    {
        const int profiles = 40, each = 50000;
        measure("hostile tree", tree(profiles, each), processes(profiles, each), 0);
    }
    return 0;
}
