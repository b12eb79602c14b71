#include "master/core/ftp/TFTPServer.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <ctime>

#include <cstdio>
#include <fstream>
#include <vector>

namespace varnel::master {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// True when `path` is `folder` or lies below it; both must be canonical.
bool liesInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty() && std::next(f) == folder.end())
            break; // a trailing separator of the folder
        if (p == path.end() || *p != *f)
            return false;
    }
    return true;
}

std::optional<std::filesystem::path> canonicalInside(const std::filesystem::path& path,
                                                     const std::filesystem::path& home)
{
    std::error_code error;
    const auto canonicalHome = std::filesystem::canonical(home, error);
    if (error)
        return std::nullopt;
    // A link that leads nowhere would let a write create its target wherever it points.
    std::filesystem::path prefix;
    for (const auto& component : path) {
        prefix /= component;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(prefix, error)) &&
            !std::filesystem::exists(prefix, error))
            return std::nullopt;
    }
    const auto resolved = std::filesystem::weakly_canonical(path, error);
    if (error || !liesInside(resolved, canonicalHome))
        return std::nullopt;
    return resolved;
}

} // namespace

std::optional<FtpListingEntry> TFTPServer::entryFor(const std::filesystem::path& file, std::string name)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return std::nullopt;
    FtpListingEntry entry;
    entry.name = std::move(name);
    entry.kind = S_ISDIR(info.st_mode)   ? FtpListingEntry::Kind::Directory
                 : S_ISREG(info.st_mode) ? FtpListingEntry::Kind::File
                                         : FtpListingEntry::Kind::Other;
    entry.size = static_cast<std::uint64_t>(info.st_size);
    std::tm when{};
    gmtime_r(&info.st_mtime, &when);
    entry.year = when.tm_year + 1900;
    entry.month = when.tm_mon + 1;
    entry.day = when.tm_mday;
    entry.hour = when.tm_hour;
    entry.minute = when.tm_min;
    return entry;
}

std::vector<FtpListingEntry> TFTPServer::listFolder(const std::filesystem::path& folder,
                                                    const std::filesystem::path& home)
{
    std::vector<FtpListingEntry> entries;
    for (const char* dots : {".", ".."}) {
        if (auto entry = entryFor(folder / dots, dots))
            entries.push_back(std::move(*entry));
    }
    std::vector<FtpListingEntry> named;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // A line break would end the listing's line inside the name and make a second one.
        if (!canonicalInside(it->path(), home) || name.find_first_of("\r\n") != std::string::npos)
            continue;
        if (auto entry = entryFor(it->path(), name))
            named.push_back(std::move(*entry));
    }
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    entries.insert(entries.end(), named.begin(), named.end());
    return entries;
}

std::optional<std::string> TFTPServer::combine(std::string_view current, std::string_view requested)
{
    std::string joined;
    if (requested.empty() || !isSeparator(requested.front())) {
        joined.assign(current);
        joined += '/';
    }
    joined += requested;

    std::vector<std::string_view> segments;
    std::string_view rest = joined;
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !isSeparator(rest[end]))
            ++end;
        const std::string_view segment = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            if (segments.empty())
                return std::nullopt;
            segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    std::string result;
    for (const auto segment : segments) {
        result += '/';
        result += segment;
    }
    return result.empty() ? std::string("/") : result;
}

std::optional<std::string> TFTPServer::changeDir(std::string_view current, std::string_view requested)
{
    if (requested == ".." || requested == "../" || requested == "..\\") {
        const auto here = combine(current, "");
        if (!here)
            return std::nullopt;
        const auto cut = here->find_last_of('/');
        return cut == 0 ? std::string("/") : here->substr(0, cut);
    }
    return combine(current, requested);
}

std::optional<std::filesystem::path> TFTPServer::mapPath(std::string_view current, std::string_view requested,
                                                         const std::filesystem::path& home, LinkHandling links)
{
    const auto ftpPath = combine(current, requested);
    if (!ftpPath)
        return std::nullopt;
    const std::filesystem::path relative = std::filesystem::path(*ftpPath).relative_path();
    if (links == LinkHandling::Follow)
        return canonicalInside(home / relative, home);
    if (relative.empty())
        return std::nullopt; // the home folder is no entry of itself

    const auto folder = canonicalInside(home / relative.parent_path(), home);
    if (!folder)
        return std::nullopt;
    return *folder / relative.filename();
}

std::optional<std::string> TFTPServer::fileCrc(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    uLong crc = crc32(0L, Z_NULL, 0);
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(in.gcount()));
    }
    if (in.bad())
        return std::nullopt;
    char text[9];
    std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(crc));
    return std::string(text);
}

} // namespace varnel::master
