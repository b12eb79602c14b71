#include "client/core/ShortcutScanner.h"

#include "common/Cp1252.h"
#include "common/Ident.h"
#include "common/TreeListStream.h"
#include "platform/DesktopEntry.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace varnel::client {
namespace {

bool isShortcutName(const std::string& name)
{
    const auto& extension = ShortcutScanner::ShortcutExtension;
    return name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

void setImage(TreeNode& row, int image)
{
    row.imageIndex = row.selectedIndex = row.stateIndex = image;
    row.setValue(4, std::to_string(image));
}

// The file name of a row: the last part of its path (value 2), which its caption may not be.
std::string fileNameOf(const TreeNode& row)
{
    return fs::path(cp1252ToUtf8(row.value(2))).filename().string();
}

// Prunes the children of `row`; true when `row` itself is to go.
bool prune(TreeNode& row, bool isShortcut)
{
    auto& children = row.children;
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [](TreeNode& child) { return prune(child, isShortcutName(fileNameOf(child))); }),
                   children.end());
    return children.empty() && !isShortcut;
}

void number(TreeNode& row, int& count)
{
    row.setValue(3, newIdent());
    ++count;
    for (auto& child : row.children)
        number(child, count);
}

// What a shortcut's row is named: the entry's Name as the desktop shows it, else (an entry that
// cannot be read) its file name without the extension.
std::string captionOf(const std::string& fileName, const std::optional<DesktopEntry>& shortcut)
{
    if (shortcut && !shortcut->name.empty())
        return shortcut->name;
    return fileName.substr(0, fileName.size() - ShortcutScanner::ShortcutExtension.size());
}

} // namespace

ShortcutScanner::ShortcutScanner(Options options)
    : options_(std::move(options))
{
}

fs::path ShortcutScanner::profilesFolder(const std::string& desktopFolder)
{
    // Positions count from 1, as the rule is given: the first '/' at a position above 5.
    const auto slash = desktopFolder.find('/', 5);
    return fs::path(slash == std::string::npos ? desktopFolder : desktopFolder.substr(0, slash));
}

ShortcutScanResult ShortcutScanner::scan(const fs::path& profilesFolder)
{
    ShortcutScanResult result;
    std::vector<Entry> profiles;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(profilesFolder, ec)) {
        std::string name = entry.path().filename().string();
        if (name.find('.') == std::string::npos)
            profiles.push_back({std::move(name), entry.is_directory(ec) && !entry.is_symlink(ec)});
    }
    std::sort(profiles.begin(), profiles.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    for (const auto& profile : profiles) {
        if (cancelled())
            break;
        TreeNode& row = result.tree.addRow(utf8ToCp1252(profile.name));
        row.setValue(1, {});
        row.setValue(2, utf8ToCp1252((profilesFolder / profile.name).string()));
        setImage(row, 0);
        ++result.rowCount;
        if (profile.folder)
            scanFolder(row, profilesFolder / profile.name, 1, result);
    }
    scanCommonProfile(result);
    result.cancelled = cancelled();
    return result;
}

void ShortcutScanner::scanCommonProfile(ShortcutScanResult& result)
{
    std::vector<fs::path> folders;
    std::error_code ec;
    for (const fs::path& folder : options_.commonFolders)
        if (fs::is_directory(folder, ec))
            folders.push_back(folder);
    if (folders.empty() || cancelled())
        return;
    TreeNode& row = result.tree.addRow(utf8ToCp1252(CommonProfileName));
    row.setValue(1, {});
    row.setValue(2, utf8ToCp1252(folders.front().string()));
    setImage(row, 0);
    ++result.rowCount;
    for (const fs::path& folder : folders)
        scanFolder(row, folder, 1, result);
}

void ShortcutScanner::scanFolder(TreeNode& row, const fs::path& folder, int depth, ShortcutScanResult& result)
{
    // Deeper rows could not be written as one tree-list stream.
    if (depth >= TreeListStream::MaxDepth)
        return;
    std::vector<Entry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name == "." || name.find("..") != std::string::npos)
            continue;
        std::error_code kindError;
        const bool isFolder = it->is_directory(kindError) && !it->is_symlink(kindError);
        entries.push_back({std::move(name), isFolder});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    for (const auto& entry : entries) {
        if (cancelled())
            return;
        // A name the row holds already (the common profile's folders overlap) is not added again.
        if (std::any_of(row.children.begin(), row.children.end(),
                [&](const TreeNode& child) { return fileNameOf(child) == entry.name; }))
            continue;
        addEntry(row, folder, entry, depth, result);
    }
}

void ShortcutScanner::addEntry(TreeNode& parent, const fs::path& folder, const Entry& entry, int depth,
                               ShortcutScanResult& result)
{
    const fs::path path = folder / entry.name;
    const bool isShortcut = !entry.folder && isShortcutName(entry.name);
    std::optional<DesktopEntry> shortcut;
    std::string target;
    if (isShortcut && (shortcut = DesktopEntry::read(path, options_.locales)))
        target = shortcut->program(options_.searchPath);
    TreeNode& row = parent.addChild();
    // The file name stays in value 2, which is what finds the entry again.
    row.setValue(0, utf8ToCp1252(isShortcut ? captionOf(entry.name, shortcut) : entry.name));
    row.setValue(1, utf8ToCp1252(target));
    row.setValue(2, utf8ToCp1252(path.string()));
    // A shortcut shows its program's icon, else the generic one: never the folder.
    int image = 0;
    if (!target.empty())
        image = imageOf(*shortcut, target, result);
    if (isShortcut && image == 0)
        image = programImage(result);
    setImage(row, image);
    ++result.rowCount;
    if (entry.folder)
        scanFolder(row, path, depth + 1, result);
}

int ShortcutScanner::imageOf(const DesktopEntry& shortcut, const std::string& target, ShortcutScanResult& result)
{
    // The entry's own icon, else one named like the program.
    const std::string icon = !shortcut.icon.empty() ? shortcut.icon : fs::path(target).filename().string();
    if (const auto known = imageOfIcon_.find(icon); known != imageOfIcon_.end())
        return known->second;
    const fs::path picture = findIconFile(icon, IconSize, options_.iconFolders, options_.iconTheme);
    int image = 0;
    if (!picture.empty()) {
        const auto [it, added] = imageOfPicture_.try_emplace(picture, static_cast<int>(result.icons.size()) + 1);
        if (added)
            result.icons.push_back(picture);
        image = it->second;
    }
    imageOfIcon_[icon] = image;
    return image;
}

int ShortcutScanner::programImage(ShortcutScanResult& result)
{
    if (programImage_ == 0) {
        result.icons.emplace_back(); // drawn by the program tree's builder
        programImage_ = static_cast<int>(result.icons.size());
    }
    return programImage_;
}

int pruneAndNumber(TreeList& tree)
{
    auto& rows = tree.rows;
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](TreeNode& row) { return prune(row, false); }), rows.end());
    int count = 0;
    for (auto& row : rows)
        number(row, count);
    return count;
}

} // namespace varnel::client
