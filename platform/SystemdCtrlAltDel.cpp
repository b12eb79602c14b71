#include "platform/SystemdCtrlAltDel.h"

#include "platform/Systemctl.h"

namespace varnel {

bool SystemdCtrlAltDel::setMasked(bool masked, std::string& error) const
{
    return runSystemctl(root_, {masked ? "mask" : "unmask", "--runtime", Target}, error);
}

bool SystemdCtrlAltDel::install(std::string& error) const
{
    return runSystemctl(root_, {"mask", Target}, error);
}

bool SystemdCtrlAltDel::isInstalled() const
{
    return isDevNullLink("etc/systemd/system");
}

bool SystemdCtrlAltDel::isMasked() const
{
    return isDevNullLink("run/systemd/system");
}

bool SystemdCtrlAltDel::isDevNullLink(const char* folder) const
{
    const std::filesystem::path unit = (root_.empty() ? std::filesystem::path("/") : root_) / folder / Target;
    std::error_code ec;
    return std::filesystem::is_symlink(unit, ec) && std::filesystem::read_symlink(unit, ec) == "/dev/null";
}

} // namespace varnel
