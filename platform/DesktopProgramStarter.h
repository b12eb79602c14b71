#pragma once
// Starts programs as the Linux desktop does: an executable file runs directly, a desktop entry
// (".desktop") is launched and any other file is opened with its default application, both
// through `gio`. Every program gets an argument list; no shell ever reads the path.
#include "platform/ProgramStarter.h"

namespace varnel {

class DesktopProgramStarter : public ProgramStarter {
public:
    // `opener` launches desktop entries and opens documents ("gio launch", "gio open").
    explicit DesktopProgramStarter(std::string opener = "gio") : opener_(std::move(opener)) {}

    Result open(const std::string& path) override;

private:
    std::string opener_;
};

} // namespace varnel
