#pragma once
// Opens a document the way the desktop opens it: the type is decided by the file's name (the
// shared MIME database), the application is the desktop's default for that type (mimeapps.list),
// and the document is handed to it as its one argument, never through a shell.
#include "platform/Result.h"

#include <functional>
#include <string>

namespace varnel {

class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    // The desktop entry id (for example "org.gnome.gedit.desktop") of the default application for
    // the type of `path`; empty when the type is unknown or no application takes it.
    virtual std::string defaultApplicationFor(const std::string& path) = 0;
    // Told, from the event loop, why the application could not be started after `open` handed
    // the document over (the desktop's launcher failed).
    using LateFailure = std::function<void(const std::string& reason)>;

    // Starts the default application with `path` without waiting for it; fails with the reason
    // when no application takes the type or it cannot be started, and tells `lateFailure` when
    // the launch it started fails.
    virtual Result open(const std::string& path, LateFailure lateFailure = {}) = 0;
};

} // namespace varnel
