#include "platform/ProcessStatus.h"

#include "platform/GuardedFile.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel {

namespace {

constexpr std::size_t MaxStatusBytes = 64 * 1024;

// The text after "<name>:" on its own line, without the blanks and tabs around it.
std::optional<std::string_view> field(std::string_view text, std::string_view name)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == ':') {
            std::string_view value = line.substr(name.size() + 1);
            value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
            return value;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// The next whitespace-separated number of `text` in `base`, moving past it.
template <typename Number>
std::optional<Number> takeNumber(std::string_view& text, int base = 10)
{
    text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
    const std::size_t length = std::min(text.find_first_of(" \t"), text.size());
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + length, value, base);
    if (length == 0 || error != std::errc() || end != text.data() + length)
        return std::nullopt;
    text.remove_prefix(length);
    return value;
}

} // namespace

ProcessStatus ProcessStatus::parse(std::string_view text)
{
    ProcessStatus status;
    if (std::optional<std::string_view> users = field(text, "Uid")) {
        if ((status.realUid = takeNumber<uid_t>(*users)))
            status.effectiveUid = takeNumber<uid_t>(*users);
    }
    if (std::optional<std::string_view> mask = field(text, "Umask")) {
        const std::optional<mode_t> value = mask->size() <= 4 ? takeNumber<mode_t>(*mask, 8) : std::nullopt;
        if (value && *value <= 0777)
            status.umask = value;
    }
    return status;
}

std::optional<ProcessStatus> ProcessStatus::of(pid_t pid, const std::filesystem::path& procRoot)
{
    GuardedRead how;
    how.cap = MaxStatusBytes;
    const GuardedBytes text = readGuardedFile((procRoot / std::to_string(pid) / "status").string(), how);
    if (!text || text.bytes->empty())
        return std::nullopt;
    return parse(*text.bytes);
}

std::vector<pid_t> processIdsOwnedBy(uid_t uid, const std::filesystem::path& procRoot)
{
    std::vector<pid_t> result;
    std::error_code error;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(procRoot, error)) {
        const std::string name = entry.path().filename().string();
        pid_t pid = 0;
        const auto [end, failure] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (name.empty() || failure != std::errc() || end != name.data() + name.size())
            continue;
        struct stat status {};
        if (::stat(entry.path().c_str(), &status) == 0 && status.st_uid == uid)
            result.push_back(pid);
    }
    return result;
}

} // namespace varnel
