#include "platform/DesktopProgramStarter.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <unistd.h>

namespace varnel {

Result DesktopProgramStarter::open(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) {
        return Result::failed("cannot start \"" + path + "\": no such file");
    }
    const QString file = QString::fromStdString(path);
    QString program;
    QStringList arguments;
    if (file.endsWith(QLatin1String(".desktop"))) {
        program = QString::fromStdString(opener_);
        arguments = {QStringLiteral("launch"), file};
    } else if (fs::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0) {
        program = file;
    } else {
        program = QString::fromStdString(opener_);
        arguments = {QStringLiteral("open"), file};
    }
    if (!QProcess::startDetached(program, arguments, QDir::currentPath()))
        return Result::failed("cannot start \"" + program.toStdString() + "\" for \"" + path + "\"");
    return Result::done();
}

} // namespace varnel
