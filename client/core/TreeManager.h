#pragma once
// The agent's four row documents: the profile being applied (also the scratch document for every
// reply of the master), the process list being sent, and the running lesson's record and programs.
#include "common/TreeList.h"

#include <QString>

#include <string_view>

namespace varnel::client {

class TreeManager {
public:
    TreeList RestrictTree;
    TreeList RunningTree;
    TreeList LessonTree;
    TreeList PrgTree;

    // Reads a tree-list file into `tree`. On any error `tree` keeps what it held and false is
    // returned, so a damaged file never leaves half a document behind.
    static bool loadFile(TreeList& tree, const QString& path);
    // Reads tree-list bytes into `tree`, with the same all-or-nothing rule.
    static bool loadBytes(TreeList& tree, std::string_view bytes);
};

} // namespace varnel::client
