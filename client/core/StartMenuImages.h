#pragma once
// The images of the replacement start menu (`ImageList1`), in the order they were added: the
// icon of each program's shortcut, then the shutdown icon.
#include <string>

namespace varnel::client {

class StartMenuImages {
public:
    virtual ~StartMenuImages() = default;
    virtual void clear() = 0;
    // Appends the icon of the shortcut `path` (a desktop entry), a program's generic icon when it
    // names none that can be found; false when the shortcut cannot be read or its program is not
    // installed.
    virtual bool addShortcutIcon(const std::string& path) = 0;
    // Appends the shutdown icon (image 0 of `ImageList2`).
    virtual void addShutdownIcon() = 0;
};

} // namespace varnel::client
