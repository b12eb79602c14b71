#pragma once
// The Ctrl+Alt+Del lock on Linux: systemd's ctrl-alt-del target masked for the running system
// only (below /run, so a reboot always lifts it). With a root folder the unit files of that
// folder are changed instead of the running system's, which is how tests use it.
#include <filesystem>
#include <string>

namespace varnel {

class SystemdCtrlAltDel {
public:
    static constexpr const char* Target = "ctrl-alt-del.target";

    // An empty root means the running system.
    explicit SystemdCtrlAltDel(std::filesystem::path root = {}) : root_(std::move(root)) {}

    // Masks or unmasks the target; false with `error` set when systemctl failed.
    bool setMasked(bool masked, std::string& error) const;
    // Whether the target is masked by this lock (a runtime mask pointing at /dev/null).
    bool isMasked() const;

    // Makes the lock available for good: the target masked below /etc, so Ctrl+Alt+Del restarts
    // the PC from no console, also after a restart. This stands where the installation of a logon
    // component stood; the switch above then only adds the desktop's own key grab. False with
    // `error` set when systemctl failed.
    bool install(std::string& error) const;
    bool isInstalled() const;

private:
    bool isDevNullLink(const char* folder) const;

    std::filesystem::path root_;
};

} // namespace varnel
