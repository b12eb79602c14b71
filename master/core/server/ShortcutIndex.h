#pragma once
// The shortcuts of a room's program tree by their target, so each running process is named by one
// look-up instead of a walk through the whole tree: built once per loaded tree, in one pass, and
// asked once per process. Where several shortcuts start the same program, the first one depth
// first names it, as the walk did. Plain data; any thread.
#include "common/TreeList.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace varnel::master {

class ShortcutIndex {
public:
    struct Shortcut {
        std::string name;       // value 0: the shortcut's name
        std::int32_t image = 0; // the row's image, its icon number
    };

    ShortcutIndex() = default;
    explicit ShortcutIndex(const TreeList& tree);

    // The shortcut whose target (value 1) is exactly `target`; null when none (or `target` is empty).
    const Shortcut* find(std::string_view target) const;
    std::size_t size() const { return byTarget.size(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, Shortcut, Hash, std::equal_to<>> byTarget;
};

} // namespace varnel::master
