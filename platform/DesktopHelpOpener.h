#pragma once
// Help on the Linux desktop: a topic is the HTML page "<topic>.html" in the folder "help" beside
// the program, shown in the desktop's browser through `gio open`, or `xdg-open` where GLib's tool
// is missing. Every command is an argument list; no shell reads the page's path.
#include "platform/HelpOpener.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace varnel {

class DesktopHelpOpener : public HelpOpener {
public:
    // Starts `command` (the program and its arguments) without waiting for it; false with `error`
    // set when it cannot be started.
    using Launch = std::function<bool(const std::vector<std::string>& command, std::string& error)>;

    // Looks the pages up in `pages`. Each of `openers` is tried in turn with the page's path as
    // its last argument until one starts; `launch` starts them (empty: `startDetached`).
    explicit DesktopHelpOpener(std::filesystem::path pages, Launch launch = {},
        std::vector<std::vector<std::string>> openers = {{"gio", "open"}, {"xdg-open"}});

    // The launch used when none is given: a process of this program's user, detached from it.
    static bool startDetached(const std::vector<std::string>& command, std::string& error);
    // The folder of the pages that belong to the program in `programFolder`.
    static std::filesystem::path pagesBeside(const std::filesystem::path& programFolder);
    // The page of `topic` (case does not matter), or an empty path when the topic has none. Only
    // a plain keyword of letters and digits names a page, so no topic reaches outside the folder.
    std::filesystem::path pageOf(const std::string& topic) const;

    bool openTopic(const std::string& topic, std::string& error) override;

private:
    std::filesystem::path pages_;
    Launch launch_;
    std::vector<std::vector<std::string>> openers_;
};

} // namespace varnel
