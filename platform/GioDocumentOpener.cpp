#include "platform/GioDocumentOpener.h"

#include "platform/SessionLauncher.h"

#include <QMimeDatabase>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <grp.h>
#include <unistd.h>

namespace varnel {

namespace fs = std::filesystem;

namespace {

constexpr int QueryTimeoutMs = 5000;

std::string variable(const PupilSession::Environment& environment, const std::string& name)
{
    const auto found = environment.find(name);
    return found == environment.end() ? std::string() : found->second;
}

// The folders that hold desktop entries, first folder first (the desktop-entry specification).
std::vector<fs::path> applicationFolders(const PupilSession::Environment& environment)
{
    std::vector<fs::path> folders;
    std::string home = variable(environment, "XDG_DATA_HOME");
    if (home.empty() && !variable(environment, "HOME").empty())
        home = variable(environment, "HOME") + "/.local/share";
    if (!home.empty())
        folders.push_back(fs::path(home) / "applications");
    std::string dirs = variable(environment, "XDG_DATA_DIRS");
    if (dirs.empty())
        dirs = "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        if (end > start)
            folders.push_back(fs::path(dirs.substr(start, end - start)) / "applications");
        start = end + 1;
    }
    return folders;
}

// The ID of the entry at `relative` below an "applications" folder: its folders joined by '-'.
std::string entryId(const fs::path& relative)
{
    std::string id = relative.generic_string();
    for (char& c : id)
        if (c == '/')
            c = '-';
    return id;
}

} // namespace

GioDocumentOpener::GioDocumentOpener(SessionLauncher& launcher, PupilSession session, Query query, std::string gio)
    : launcher_(launcher), session_(std::move(session)), query_(query ? std::move(query) : runAs(session_)),
      gio_(std::move(gio))
{
}

std::string GioDocumentOpener::typeByName(const std::string& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path), QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return {};
    return type.name().toStdString();
}

std::optional<std::string> GioDocumentOpener::defaultEntryIn(const std::string& output, const std::string& type)
{
    // "Default application for “TYPE”: ID" (the quotes depend on the locale's characters).
    static const std::string lead = "Default application for ";
    std::size_t start = 0;
    while (start < output.size()) {
        const std::size_t end = std::min(output.find('\n', start), output.size());
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        if (line.compare(0, lead.size(), lead) != 0)
            continue;
        const std::size_t named = line.find(type, lead.size());
        const std::size_t colon = named == std::string::npos ? named : line.find(": ", named + type.size());
        if (colon == std::string::npos)
            continue;
        std::string id = line.substr(colon + 2);
        while (!id.empty() && (id.back() == '\r' || id.back() == ' '))
            id.pop_back();
        if (!id.empty())
            return id;
    }
    return std::nullopt;
}

fs::path GioDocumentOpener::entryFile(const std::string& id, const PupilSession::Environment& environment)
{
    // An ID is a file name: one that names a folder could lead out of the applications folders.
    if (id.empty() || id.find('/') != std::string::npos || id.front() == '.')
        return {};
    for (const fs::path& folder : applicationFolders(environment)) {
        std::error_code ec;
        if (fs::is_regular_file(folder / id, ec))
            return folder / id;
        // An entry in a subfolder ("kde/foo.desktop") has the ID "kde-foo.desktop".
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it.depth() > 0 && it->is_regular_file(ec) && entryId(fs::relative(it->path(), folder, ec)) == id)
                return it->path();
        }
    }
    return {};
}

GioDocumentOpener::Query GioDocumentOpener::runAs(const PupilSession& session)
{
    return [session](const std::vector<std::string>& command, std::string& output, std::string& error) {
        if (command.empty()) {
            error = "nothing to run";
            return false;
        }
        QProcessEnvironment environment;
        for (const auto& [name, value] : session.environment)
            environment.insert(QString::fromStdString(name), QString::fromStdString(value));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QString::fromStdString(session.home.empty() ? std::string("/") : session.home));
        if (!session.ownUser) {
            // Prepared before the fork: after it, only async-signal-safe calls.
            int count = 64;
            std::vector<gid_t> groups(static_cast<std::size_t>(count));
            if (::getgrouplist(session.userName.c_str(), session.gid, groups.data(), &count) < 0) {
                groups.resize(std::size_t(count));
                ::getgrouplist(session.userName.c_str(), session.gid, groups.data(), &count);
            }
            groups.resize(std::size_t(count));
            process.setChildProcessModifier([groups, uid = session.uid, gid = session.gid] {
                if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                    ::_exit(127);
            });
        }
        QStringList arguments;
        for (auto it = command.begin() + 1; it != command.end(); ++it)
            arguments << QString::fromStdString(*it);
        process.start(QString::fromStdString(command.front()), arguments, QIODevice::ReadOnly);
        if (!process.waitForFinished(QueryTimeoutMs) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            error = "\"" + command.front() + "\" failed: " + process.errorString().toStdString();
            process.kill();
            process.waitForFinished(QueryTimeoutMs);
            return false;
        }
        output = process.readAllStandardOutput().toStdString();
        return true;
    };
}

std::string GioDocumentOpener::defaultApplicationFor(const std::string& path)
{
    std::string reason;
    return defaultEntry(path, reason);
}

std::string GioDocumentOpener::defaultEntry(const std::string& path, std::string& reason)
{
    const std::string type = typeByName(path);
    if (type.empty()) {
        reason = "no type is known for the name of \"" + path + "\"";
        return {};
    }
    std::string output, error;
    if (!query_({gio_, "mime", type}, output, error)) {
        reason = "cannot ask for the application of " + type + ": " + error;
        return {};
    }
    const std::optional<std::string> id = defaultEntryIn(output, type);
    if (!id) {
        reason = "no application opens " + type;
        return {};
    }
    return *id;
}

Result GioDocumentOpener::open(const std::string& path, LateFailure lateFailure)
{
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec))
        return Result::failed("cannot open \"" + path + "\": no such file");
    std::string error;
    const std::string id = defaultEntry(path, error);
    if (id.empty())
        return Result::failed(error);
    const fs::path entry = entryFile(id, session_.environment);
    if (entry.empty())
        return Result::failed("the application " + id + " for \"" + path + "\" is not installed");
    const auto ended = [path, id, lateFailure = std::move(lateFailure)](int exitCode) {
        if (exitCode == 0 || !lateFailure)
            return;
        lateFailure("Die Anwendung " + id + " für \"" + path + "\" konnte nicht gestartet werden ("
            + (exitCode < 0 ? std::string("gio wurde abgebrochen") : "gio endete mit " + std::to_string(exitCode)) + ").");
    };
    if (!launcher_.launchWatched({gio_, "launch", entry.string(), path}, error, ended))
        return Result::failed(error);
    return Result::done();
}

} // namespace varnel
