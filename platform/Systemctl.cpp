#include "platform/Systemctl.h"

#include <QProcess>
#include <QStringList>

namespace varnel {

bool runSystemctl(const std::filesystem::path& root, const std::vector<std::string>& arguments, std::string& error)
{
    QStringList list;
    if (!root.empty())
        list << QStringLiteral("--root=") + QString::fromStdString(root.string());
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    QProcess systemctl;
    systemctl.setProcessChannelMode(QProcess::MergedChannels);
    systemctl.start(QStringLiteral("systemctl"), list);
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

} // namespace varnel
