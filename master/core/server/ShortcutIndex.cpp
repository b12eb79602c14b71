#include "master/core/server/ShortcutIndex.h"

#include <vector>

namespace varnel::master {

ShortcutIndex::ShortcutIndex(const TreeList& tree)
{
    // Depth first without recursion, so a deep tree costs no stack; the first row of a target
    // stays.
    std::vector<const TreeNode*> pending;
    for (auto row = tree.rows.rbegin(); row != tree.rows.rend(); ++row)
        pending.push_back(&*row);
    while (!pending.empty()) {
        const TreeNode* row = pending.back();
        pending.pop_back();
        if (const std::string& target = row->value(1); !target.empty())
            byTarget.try_emplace(target, Shortcut{row->value(0), row->imageIndex});
        for (auto child = row->children.rbegin(); child != row->children.rend(); ++child)
            pending.push_back(&*child);
    }
}

const ShortcutIndex::Shortcut* ShortcutIndex::find(std::string_view target) const
{
    if (target.empty())
        return nullptr;
    const auto found = byTarget.find(target);
    return found == byTarget.end() ? nullptr : &found->second;
}

} // namespace varnel::master
