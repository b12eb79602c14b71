#pragma once
// The shortcut scan of the pupil PC: the profile folders below the profiles folder, walked depth
// first for desktop entries (".desktop", the Linux shortcut), into the `ShortcutTree` with the
// picture of each shortcut's icon. A shortcut's row is named as the desktop names the program (the
// entry's Name in the session's language); its path (value 2) is what finds it again. Plain file reading: it runs on a worker thread, and a cancel
// flag stops it between two entries. Symlinked folders are never entered (so the walk cannot
// loop), and an unreadable folder or a broken entry leaves its row without children or target.
#include "common/TreeList.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace varnel {
struct DesktopEntry;
}

namespace varnel::client {

struct ShortcutScanResult {
    TreeList tree; // the `ShortcutTree`; texts in the wire's code page
    // The pictures of the images in order: image n is icons[n - 1]; image 0 is the folder. An
    // empty path stands for the generic program icon of the shortcuts that show none of their own.
    std::vector<std::filesystem::path> icons;
    int rowCount = 0;
    bool cancelled = false;
};

class ShortcutScanner {
public:
    static constexpr std::string_view ShortcutExtension = ".desktop";
    static constexpr int IconSize = 16;

    struct Options {
        std::string searchPath;                        // PATH for the shortcuts' programs
        std::vector<std::filesystem::path> iconFolders; // where icon themes live
        std::string iconTheme = "hicolor";
        // The session's languages, best first (environmentLocales): a shortcut's row is named
        // with its entry's Name in the best of them, as the desktop shows it.
        std::vector<std::string> locales;
        const std::atomic<bool>* cancel = nullptr;
        // The programs installed for every user (the system's application folders), scanned as
        // the common profile `CommonProfileName` after the users' own; a name found in an
        // earlier folder hides the same name in a later one.
        std::vector<std::filesystem::path> commonFolders;
    };
    static inline const std::string CommonProfileName = "All Users";

    explicit ShortcutScanner(Options options);

    // The profiles folder of a user's desktop folder: the path up to the first '/' after its
    // fifth character ("/home/pupil/Desktop" gives "/home"), or the whole path without one.
    static std::filesystem::path profilesFolder(const std::string& desktopFolder);

    // Scans the entries of `profilesFolder` whose names hold no '.', then the common profile.
    ShortcutScanResult scan(const std::filesystem::path& profilesFolder);

private:
    struct Entry {
        std::string name;
        bool folder;
    };
    void scanFolder(TreeNode& row, const std::filesystem::path& folder, int depth, ShortcutScanResult& result);
    void scanCommonProfile(ShortcutScanResult& result);
    int programImage(ShortcutScanResult& result);
    void addEntry(TreeNode& parent, const std::filesystem::path& folder, const Entry& entry, int depth,
                  ShortcutScanResult& result);
    int imageOf(const DesktopEntry& shortcut, const std::string& target, ShortcutScanResult& result);
    bool cancelled() const { return options_.cancel && options_.cancel->load(std::memory_order_relaxed); }

    Options options_;
    std::map<std::string, int> imageOfIcon_; // icon name -> image (0: none)
    std::map<std::filesystem::path, int> imageOfPicture_;
    int programImage_ = 0; // the generic program icon's image, once a shortcut needed it
};

// The rows of `tree` that are no shortcut (by the file name in value 2) and hold none are removed;
// then every row gets a new ident in value 3. Returns the number of rows left.
int pruneAndNumber(TreeList& tree);

} // namespace varnel::client
