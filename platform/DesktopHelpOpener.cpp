#include "platform/DesktopHelpOpener.h"

#include "platform/ProgramStarter.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace varnel {

namespace {

bool isKeyword(const std::string& topic)
{
    return !topic.empty() && std::all_of(topic.begin(), topic.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

} // namespace

bool DesktopHelpOpener::startDetached(const std::vector<std::string>& command, std::string& error, SessionLauncher::Ended)
{
    if (command.empty()) {
        error = "no program to start";
        return false;
    }
    QStringList arguments;
    for (auto it = command.begin() + 1; it != command.end(); ++it)
        arguments << QString::fromStdString(*it);
    if (!QProcess::startDetached(QString::fromStdString(command.front()), arguments)) {
        error = "cannot start \"" + command.front() + "\"";
        return false;
    }
    return true;
}

DesktopHelpOpener::Launch DesktopHelpOpener::watchedBy(SessionLauncher& launcher)
{
    return [&launcher](const std::vector<std::string>& command, std::string& error, SessionLauncher::Ended ended) {
        return launcher.launchWatched(command, error, std::move(ended));
    };
}

DesktopHelpOpener::DesktopHelpOpener(std::filesystem::path pages, Launch launch, std::vector<std::vector<std::string>> openers)
    : pages_(std::move(pages)), launch_(launch ? std::move(launch) : Launch(startDetached)), openers_(std::move(openers))
{
}

std::filesystem::path DesktopHelpOpener::pagesBeside(const std::filesystem::path& programFolder)
{
    return programFolder / "help";
}

std::filesystem::path DesktopHelpOpener::pageOf(const std::string& topic) const
{
    std::string keyword = topic;
    std::transform(keyword.begin(), keyword.end(), keyword.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    if (!isKeyword(keyword))
        return {};
    const std::filesystem::path page = pages_ / (keyword + ".html");
    std::error_code ec;
    return std::filesystem::is_regular_file(page, ec) ? page : std::filesystem::path();
}

bool DesktopHelpOpener::openTopic(const std::string& topic, std::string& error, LateFailure lateFailure)
{
    const std::filesystem::path page = pageOf(topic);
    if (page.empty()) {
        error = "no help page for \"" + topic + "\" in " + pages_.string();
        return false;
    }
    error.clear();
    for (std::vector<std::string> command : openers_) {
        if (command.empty())
            continue;
        command.push_back(page.string());
        std::string failure;
        const auto ended = [page = page.string(), lateFailure](int exitCode) {
            if (exitCode != 0 && lateFailure)
                lateFailure(ProgramStarter::openerFailureText(page, exitCode));
        };
        if (launch_(command, failure, ended))
            return true;
        error += (error.empty() ? "" : "; ") + failure;
    }
    if (error.empty())
        error = "no program to show " + page.string();
    return false;
}

} // namespace varnel
