#include "platform/SystemdCtrlAltDel.h"

#include <QProcess>
#include <QStringList>

namespace varnel {

bool SystemdCtrlAltDel::setMasked(bool masked, std::string& error) const
{
    QStringList arguments;
    if (!root_.empty())
        arguments << QStringLiteral("--root=") + QString::fromStdString(root_.string());
    arguments << (masked ? QStringLiteral("mask") : QStringLiteral("unmask")) << QStringLiteral("--runtime")
              << QString::fromLatin1(Target);
    QProcess systemctl;
    systemctl.setProcessChannelMode(QProcess::MergedChannels);
    systemctl.start(QStringLiteral("systemctl"), arguments);
    // systemctl answers within milliseconds; the wait is bounded so a hung bus never holds the agent.
    if (!systemctl.waitForFinished(5000)) {
        systemctl.kill();
        systemctl.waitForFinished(1000);
        error = "systemctl did not finish";
        return false;
    }
    if (systemctl.exitStatus() != QProcess::NormalExit || systemctl.exitCode() != 0) {
        error = "systemctl: " + QString::fromLocal8Bit(systemctl.readAll()).trimmed().toStdString();
        return false;
    }
    return true;
}

bool SystemdCtrlAltDel::isMasked() const
{
    const std::filesystem::path unit = (root_.empty() ? std::filesystem::path("/") : root_) / "run/systemd/system" / Target;
    std::error_code ec;
    return std::filesystem::is_symlink(unit, ec) && std::filesystem::read_symlink(unit, ec) == "/dev/null";
}

} // namespace varnel
