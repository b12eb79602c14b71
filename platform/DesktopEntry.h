#pragma once
// The Linux shortcut: a freedesktop desktop entry (".desktop" file). Reads the keys the programs
// need from its "[Desktop Entry]" group (Name with its localised forms, Exec, TryExec, Icon,
// Type, NoDisplay, Hidden), splits an Exec line into its arguments by the entry's quoting rules,
// finds the program it starts and the file of its icon. Plain file reading, no Qt, any thread.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

struct DesktopEntry {
    std::string type;    // "Application", "Link" or "Directory"
    std::string name;    // Name in the best language of the locale, else the plain Name
    std::string exec;    // Exec as written (string escapes undone)
    std::string tryExec; // TryExec: a program whose absence means the entry is not installed
    std::string icon;    // Icon: an icon name of the theme, or an absolute file path
    bool noDisplay = false;
    bool hidden = false;

    // Reads the "[Desktop Entry]" group of `text`. `locales` are the locale names to prefer, best
    // first (see localeVariants). A file without that group, a line that is neither a group, a key
    // nor a comment, or an entry without Type or Name gives nullopt and the reason in `error`.
    static std::optional<DesktopEntry> parse(std::string_view text, const std::vector<std::string>& locales,
                                             std::string* error = nullptr);
    // Reads a file with the locale of this process's environment, as a file a pupil may have
    // planted (platform/GuardedFile.h: no link but root's, no FIFO, within a deadline). Files
    // over 1 MiB are refused.
    static std::optional<DesktopEntry> read(const std::filesystem::path& file, std::string* error = nullptr);
    // Reads a file with `locales` (best first, see localeVariants), as `parse` does.
    static std::optional<DesktopEntry> read(const std::filesystem::path& file, const std::vector<std::string>& locales,
                                            std::string* error = nullptr);

    // The Exec line as an argument list: quoted arguments unquoted, field codes (%f, %U, ...)
    // dropped, "%%" made "%". Empty when the line cannot be split (an open quote).
    std::vector<std::string> execArguments() const;
    // The program an application entry starts: the first argument of Exec after "env" and its
    // NAME=value settings, looked up on `searchPath`, every symlink resolved. Empty for other
    // types and for a program that is not installed.
    std::string program(std::string_view searchPath) const;
};

// The locale names to look up for a locale text "lang_COUNTRY.ENCODING@MODIFIER", best first:
// lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang (the encoding never counts).
std::vector<std::string> localeVariants(std::string_view locale);
// The variants of the messages locale of this process (LC_ALL, else LC_MESSAGES, else LANG).
std::vector<std::string> environmentLocales();
// The same for an environment given as names and values (a session's, not this process's).
std::vector<std::string> environmentLocales(const std::map<std::string, std::string>& environment);

// `program` as the shell finds it: a name with a '/' as it is, any other name in the folders of
// `searchPath` (a PATH text); the first regular, executable file wins. Empty when there is none.
std::string findProgram(const std::string& program, std::string_view searchPath);
// The PATH of this process, or the usual system folders when it has none.
std::string defaultSearchPath();

// The shortcut's target: for a ".desktop" file of an application, the program its Exec line starts
// (after "env" and its NAME=value settings), looked up on `searchPath` and with every symlink
// resolved, so it equals what the process list reports for the running program. Empty for
// anything else: another file, a link or folder entry, an unreadable or broken entry, or a
// program that is not installed.
std::string ResolveShortcut(const std::string& path, std::string_view searchPath);
std::string ResolveShortcut(const std::string& path);

// The folders icon themes live in: $XDG_DATA_HOME/icons, then "icons" of every folder of
// $XDG_DATA_DIRS, then /usr/share/pixmaps.
std::vector<std::filesystem::path> iconFolders();

// The file of an icon for showing at `size` pixels: an absolute `icon` path when that file exists;
// otherwise the icon `icon` of `theme`, then of "hicolor", in one of `folders` (an "apps" icon of
// exactly `size` first, then the nearest larger, then the nearest smaller), then a file `icon`
// with ".png" or ".xpm" directly in a folder (an icon name may carry that extension). Only PNG and XPM files are taken. Empty when there is
// none.
std::filesystem::path findIconFile(std::string icon, int size, const std::vector<std::filesystem::path>& folders,
                                   const std::string& theme = "hicolor");
// The bytes of an icon's picture (at most 4 MiB), read as a file a pupil may have planted; empty
// when it cannot be read.
std::string readIconFile(const std::filesystem::path& file);

} // namespace varnel
