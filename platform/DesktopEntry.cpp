#include "platform/DesktopEntry.h"

#include "platform/GuardedFile.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace varnel {
namespace {

constexpr std::size_t MaxEntryBytes = 1024 * 1024;
constexpr std::size_t MaxIconBytes = 4 * 1024 * 1024;
constexpr std::string_view EntryGroup = "Desktop Entry";

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The groups of a key file (desktop entries and icon theme indexes share the format): group name ->
// key -> value, the first of equal keys kept. A malformed line throws its text as the reason.
using KeyFile = std::map<std::string, std::map<std::string, std::string>, std::less<>>;

KeyFile parseKeyFile(std::string_view text)
{
    KeyFile groups;
    std::map<std::string, std::string>* group = nullptr;
    int lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                throw std::runtime_error("line " + std::to_string(lineNumber) + ": group header without ']'");
            group = &groups[std::string(line.substr(1, line.size() - 2))];
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0 || !group)
            throw std::runtime_error("line " + std::to_string(lineNumber) + ": neither a group, a key nor a comment");
        group->try_emplace(std::string(trimmed(line.substr(0, equals))), std::string(trimmed(line.substr(equals + 1))));
    }
    return groups;
}

// Undoes the escapes of a string value: \s \n \t \r \\ (a backslash before anything else stays).
std::string unescapedValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default:
            out += '\\';
            out += value[i];
        }
    }
    return out;
}

std::string localised(const std::map<std::string, std::string>& group, const std::string& key,
                      const std::vector<std::string>& locales)
{
    for (const auto& locale : locales)
        if (const auto it = group.find(key + "[" + locale + "]"); it != group.end())
            return unescapedValue(it->second);
    const auto it = group.find(key);
    return it == group.end() ? std::string() : unescapedValue(it->second);
}

bool isExecutableFile(const fs::path& file)
{
    std::error_code ec;
    return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

// Exec arguments: a quoted argument keeps blanks, and inside the quotes a backslash escapes
// '"', '`', '$' and '\'. Throws on an open quote.
std::vector<std::string> splitExec(std::string_view exec)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == ' ' || c == '\t') {
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else if (c == '"') {
            inArgument = true;
            for (++i;; ++i) {
                if (i >= exec.size())
                    throw std::runtime_error("open quote in Exec");
                if (exec[i] == '"')
                    break;
                if (exec[i] == '\\' && i + 1 < exec.size() && std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos)
                    ++i;
                current += exec[i];
            }
        } else {
            inArgument = true;
            current += c;
        }
    }
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

// Drops field codes: an argument that is one code goes, "%%" becomes "%", a code inside an
// argument is removed.
std::vector<std::string> withoutFieldCodes(const std::vector<std::string>& arguments)
{
    std::vector<std::string> out;
    for (const auto& argument : arguments) {
        if (argument.size() == 2 && argument[0] == '%' && argument[1] != '%')
            continue;
        std::string kept;
        for (std::size_t i = 0; i < argument.size(); ++i) {
            if (argument[i] == '%' && i + 1 < argument.size()) {
                if (argument[++i] == '%')
                    kept += '%';
                continue;
            }
            kept += argument[i];
        }
        out.push_back(std::move(kept));
    }
    return out;
}

bool isEnvironmentSetting(const std::string& argument)
{
    const auto equals = argument.find('=');
    return equals != std::string::npos && equals > 0 && argument.find('/') > equals && argument.front() != '-';
}

bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// One folder of an icon theme and the size its icons are drawn for.
struct ThemeFolder {
    std::string subfolder;
    int size;
};

// Desktop entries and icon theme indexes lie where a pupil may write too (his home, his own
// application and icon folders): read through the guarded read, following only root's links.
std::optional<std::string> readSmallFile(const fs::path& file, std::string* error)
{
    GuardedRead how;
    how.cap = MaxEntryBytes;
    how.links = LinkRule::OwnedByRoot;
    GuardedBytes read = readGuardedFile(file.string(), how);
    if (!read && error)
        *error = read.error;
    return std::move(read.bytes);
}

std::optional<KeyFile> readKeyFile(const fs::path& file)
{
    const std::optional<std::string> text = readSmallFile(file, nullptr);
    if (!text)
        return std::nullopt;
    try {
        return parseKeyFile(*text);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

std::vector<std::string> splitList(const std::string& value)
{
    std::vector<std::string> items;
    std::stringstream in(value);
    for (std::string item; std::getline(in, item, ',');)
        if (!trimmed(item).empty())
            items.emplace_back(trimmed(item));
    return items;
}

int sizeOf(const std::string& text)
{
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        return 0;
    }
}

// The theme's folders of unscaled pictures, from the first index.theme found, with the themes it
// inherits from. Without an index, the "<N>x<N>/<context>" folders on disk.
std::vector<ThemeFolder> themeFolders(const std::string& theme, const std::vector<fs::path>& folders,
                                      std::vector<std::string>& inherits)
{
    std::vector<ThemeFolder> result;
    for (const auto& folder : folders) {
        const auto index = readKeyFile(folder / theme / "index.theme");
        if (!index)
            continue;
        const auto main = index->find("Icon Theme");
        if (main == index->end())
            continue;
        if (const auto it = main->second.find("Inherits"); it != main->second.end())
            inherits = splitList(it->second);
        if (const auto it = main->second.find("Directories"); it != main->second.end())
            for (const auto& subfolder : splitList(it->second)) {
                const auto group = index->find(subfolder);
                if (group == index->end())
                    continue;
                const auto& keys = group->second;
                const auto scale = keys.find("Scale");
                if (scale != keys.end() && sizeOf(scale->second) > 1)
                    continue;
                if (const auto size = keys.find("Size"); size != keys.end() && sizeOf(size->second) > 0)
                    result.push_back({subfolder, sizeOf(size->second)});
            }
        return result;
    }
    for (const auto& folder : folders) {
        std::error_code ec;
        for (const auto& sized : fs::directory_iterator(folder / theme, ec)) {
            const std::string name = sized.path().filename().string();
            const auto x = name.find('x');
            if (x == std::string::npos || sizeOf(name.substr(0, x)) <= 0)
                continue;
            std::error_code inner;
            for (const auto& context : fs::directory_iterator(sized.path(), inner))
                result.push_back({name + "/" + context.path().filename().string(), sizeOf(name.substr(0, x))});
        }
    }
    return result;
}

fs::path pictureIn(const fs::path& folder, const std::string& icon)
{
    for (const char* extension : {".png", ".xpm"}) {
        fs::path file = folder / (icon + extension);
        std::error_code ec;
        if (fs::is_regular_file(file, ec))
            return file;
    }
    return {};
}

fs::path findInTheme(const std::string& theme, const std::string& icon, int size, const std::vector<fs::path>& folders,
                     std::set<std::string>& visited)
{
    if (!visited.insert(theme).second)
        return {};
    std::vector<std::string> inherits;
    auto candidates = themeFolders(theme, folders, inherits);
    // Exactly the size, then larger ones from the nearest, then smaller ones from the nearest.
    std::stable_sort(candidates.begin(), candidates.end(), [size](const ThemeFolder& a, const ThemeFolder& b) {
        const auto rank = [size](int s) { return s >= size ? s - size : 100000 + (size - s); };
        return rank(a.size) < rank(b.size);
    });
    for (const auto& candidate : candidates)
        for (const auto& folder : folders)
            if (auto file = pictureIn(folder / theme / candidate.subfolder, icon); !file.empty())
                return file;
    for (const auto& parent : inherits)
        if (auto file = findInTheme(parent, icon, size, folders, visited); !file.empty())
            return file;
    return {};
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text, const std::vector<std::string>& locales,
                                                std::string* error)
{
    const auto fail = [error](const std::string& reason) -> std::optional<DesktopEntry> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    KeyFile groups;
    try {
        groups = parseKeyFile(text);
    } catch (const std::runtime_error& e) {
        return fail(e.what());
    }
    const auto group = groups.find(EntryGroup);
    if (group == groups.end())
        return fail("no [Desktop Entry] group");
    const auto& keys = group->second;
    DesktopEntry entry;
    entry.type = localised(keys, "Type", {});
    entry.name = localised(keys, "Name", locales);
    if (entry.type.empty() || entry.name.empty())
        return fail("an entry needs Type and Name");
    entry.exec = localised(keys, "Exec", {});
    entry.tryExec = localised(keys, "TryExec", {});
    entry.icon = localised(keys, "Icon", locales);
    entry.noDisplay = localised(keys, "NoDisplay", {}) == "true";
    entry.hidden = localised(keys, "Hidden", {}) == "true";
    return entry;
}

std::optional<DesktopEntry> DesktopEntry::read(const fs::path& file, std::string* error)
{
    return read(file, environmentLocales(), error);
}

std::optional<DesktopEntry> DesktopEntry::read(const fs::path& file, const std::vector<std::string>& locales,
                                               std::string* error)
{
    const std::optional<std::string> text = readSmallFile(file, error);
    if (!text)
        return std::nullopt;
    return parse(*text, locales, error);
}

std::vector<std::string> DesktopEntry::execArguments() const
{
    try {
        return withoutFieldCodes(splitExec(exec));
    } catch (const std::runtime_error&) {
        return {};
    }
}

std::vector<std::string> localeVariants(std::string_view locale)
{
    std::string_view modifier;
    if (const auto at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at);
        locale = locale.substr(0, at);
    }
    if (const auto dot = locale.find('.'); dot != std::string_view::npos)
        locale = locale.substr(0, dot);
    std::string_view language = locale.substr(0, locale.find('_'));
    if (language.empty() || locale == "C" || locale == "POSIX")
        return {};
    std::vector<std::string> variants;
    const bool hasCountry = language.size() < locale.size();
    if (hasCountry && !modifier.empty())
        variants.push_back(std::string(locale) + std::string(modifier));
    if (hasCountry)
        variants.emplace_back(locale);
    if (!modifier.empty())
        variants.push_back(std::string(language) + std::string(modifier));
    variants.emplace_back(language);
    return variants;
}

std::vector<std::string> environmentLocales()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return localeVariants(value);
    return {};
}

std::vector<std::string> environmentLocales(const std::map<std::string, std::string>& environment)
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const auto value = environment.find(variable); value != environment.end() && !value->second.empty())
            return localeVariants(value->second);
    return {};
}

std::string findProgram(const std::string& program, std::string_view searchPath)
{
    if (program.empty())
        return {};
    if (program.find('/') != std::string::npos)
        return isExecutableFile(program) ? program : std::string();
    while (true) {
        const auto colon = searchPath.find(':');
        std::string_view folder = searchPath.substr(0, colon);
        if (folder.empty())
            folder = ".";
        if (const fs::path candidate = fs::path(folder) / program; isExecutableFile(candidate))
            return candidate.string();
        if (colon == std::string_view::npos)
            return {};
        searchPath = searchPath.substr(colon + 1);
    }
}

std::string defaultSearchPath()
{
    const char* path = std::getenv("PATH");
    return path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
}

std::string DesktopEntry::program(std::string_view searchPath) const
{
    if (type != "Application")
        return {};
    const auto arguments = execArguments();
    auto program = arguments.begin();
    if (program != arguments.end() && fs::path(*program).filename() == "env")
        for (++program; program != arguments.end() && isEnvironmentSetting(*program);)
            ++program;
    if (program == arguments.end())
        return {};
    const std::string found = findProgram(*program, searchPath);
    if (found.empty())
        return {};
    std::error_code ec;
    const fs::path real = fs::canonical(found, ec);
    return ec ? std::string() : real.string();
}

std::string ResolveShortcut(const std::string& path, std::string_view searchPath)
{
    if (!endsWith(path, ".desktop"))
        return {};
    const auto entry = DesktopEntry::read(path);
    return entry ? entry->program(searchPath) : std::string();
}

std::string ResolveShortcut(const std::string& path)
{
    return ResolveShortcut(path, defaultSearchPath());
}

std::vector<fs::path> iconFolders()
{
    std::vector<fs::path> folders;
    const char* home = std::getenv("HOME");
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome)
        folders.push_back(fs::path(dataHome) / "icons");
    else if (home && *home)
        folders.push_back(fs::path(home) / ".local/share/icons");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::stringstream dirs(dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty())
            folders.push_back(fs::path(dir) / "icons");
    folders.emplace_back("/usr/share/pixmaps");
    return folders;
}

fs::path findIconFile(std::string icon, int size, const std::vector<fs::path>& folders, const std::string& theme)
{
    if (icon.empty())
        return {};
    std::error_code ec;
    if (icon.front() == '/')
        return fs::is_regular_file(icon, ec) ? fs::path(icon) : fs::path();
    if (icon.find('/') != std::string::npos)
        return {};
    // Older entries name the theme icon with its extension.
    if (endsWith(icon, ".png") || endsWith(icon, ".xpm"))
        icon.resize(icon.size() - 4);
    std::set<std::string> visited;
    if (auto file = findInTheme(theme, icon, size, folders, visited); !file.empty())
        return file;
    if (auto file = findInTheme("hicolor", icon, size, folders, visited); !file.empty())
        return file;
    for (const auto& folder : folders)
        if (auto file = pictureIn(folder, icon); !file.empty())
            return file;
    return {};
}

std::string readIconFile(const fs::path& file)
{
    GuardedRead how;
    how.cap = MaxIconBytes;
    how.links = LinkRule::OwnedByRoot;
    GuardedBytes read = readGuardedFile(file.string(), how);
    return read.bytes.value_or(std::string());
}

} // namespace varnel
