#pragma once
// Help on the Linux desktop: a topic is the HTML page "<topic>.html" in the folder "help" beside
// the program, shown in the desktop's browser through `gio open`, or `xdg-open` where GLib's tool
// is missing. Every command is an argument list; no shell reads the page's path. The opener's end
// is watched without waiting for it, as for every document the programs open: when it finds no
// browser (gio ends with a failure), the late failure is told.
#include "platform/HelpOpener.h"
#include "platform/SessionLauncher.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace varnel {

class DesktopHelpOpener : public HelpOpener {
public:
    // Starts `command` (the program and its arguments) without waiting for it; false with `error`
    // set when it cannot be started. When it can watch the program, it calls `ended` with its exit
    // code from the event loop (SessionLauncher::launchWatched).
    using Launch = std::function<bool(const std::vector<std::string>& command, std::string& error, SessionLauncher::Ended ended)>;

    // Looks the pages up in `pages`. Each of `openers` is tried in turn with the page's path as
    // its last argument until one starts; `launch` starts them (empty: `startDetached`).
    explicit DesktopHelpOpener(std::filesystem::path pages, Launch launch = {},
        std::vector<std::vector<std::string>> openers = {{"gio", "open"}, {"xdg-open"}});

    // The launch used when none is given: a process of this program's user, detached from it
    // and not watched.
    static bool startDetached(const std::vector<std::string>& command, std::string& error, SessionLauncher::Ended);
    // A launch through `launcher`, watched (`launcher` must outlive it).
    static Launch watchedBy(SessionLauncher& launcher);
    // The folder of the pages that belong to the program in `programFolder`.
    static std::filesystem::path pagesBeside(const std::filesystem::path& programFolder);
    // The page of `topic` (case does not matter), or an empty path when the topic has none. Only
    // a plain keyword of letters and digits names a page, so no topic reaches outside the folder.
    std::filesystem::path pageOf(const std::string& topic) const;

    bool openTopic(const std::string& topic, std::string& error, LateFailure lateFailure = {}) override;

private:
    std::filesystem::path pages_;
    Launch launch_;
    std::vector<std::vector<std::string>> openers_;
};

} // namespace varnel
