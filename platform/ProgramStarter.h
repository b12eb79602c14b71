#pragma once
// Opens a program or document the way the desktop does when it is double-clicked.
#include "platform/Result.h"

#include <functional>
#include <string>
#include <vector>

namespace varnel {

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // Told, from the event loop, why the desktop's opener failed after `open` or `start` had
    // started it: it found no application for the file, or could not launch the entry.
    using LateFailure = std::function<void(const std::string& reason)>;

    // Starts `path` without waiting for it; fails with the reason when it cannot be started, and
    // tells `lateFailure` when the opener it started fails.
    virtual Result open(const std::string& path, LateFailure lateFailure = {}) = 0;
    // Starts the program `program` (an executable or a desktop entry) with `files` to open,
    // without waiting for it; fails as `open` does.
    virtual Result start(const std::string& program, const std::vector<std::string>& files, LateFailure lateFailure = {}) = 0;

    // What the late failure says when the desktop's opener of `path` ended with `exitCode` (-1:
    // killed): in German, for the message the teacher or pupil reads.
    static std::string openerFailureText(const std::string& path, int exitCode);
};

} // namespace varnel
