#include "client/core/ReplacementStartMenu.h"

#include "client/core/ClientLogging.h"
#include "client/core/StartMenuImages.h"
#include "common/Cp1252.h"
#include "common/RestrictionProfile.h"
#include "common/TrimBlanks.h"
#include "platform/ProgramStarter.h"
#include "platform/SystemPower.h"
#include "platform/WorkstationLock.h"

namespace varnel::client {

namespace {

constexpr std::string_view DesktopEntryExtension = ".desktop";

// The shortcut's file name without its folder and without its extension.
std::string captionOf(const std::string& path)
{
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    if (name.size() > DesktopEntryExtension.size() && name.ends_with(DesktopEntryExtension))
        name.resize(name.size() - DesktopEntryExtension.size());
    return name;
}

void logFailure(const char* step, const Result& result)
{
    if (!result)
        qCWarning(clientLog) << "start menu:" << step << "-" << result.error().c_str();
}

} // namespace

ReplacementStartMenu::ReplacementStartMenu(Parts parts, QObject* parent)
    : QObject(parent)
    , parts_(std::move(parts))
{
}

void ReplacementStartMenu::BuildProfileStartMenu(const TreeList& RestrictTree)
{
    profileMenu_ = RestrictTree;
    lessonMenu_ = false;
    beginBuild();
    for (const std::string& program : RestrictionProfile(RestrictTree).menuPrograms()) {
        addProgram(cp1252ToUtf8(program), {});
    }
    endBuild();
}

void ReplacementStartMenu::BuildLessonStartMenu(const TreeList& PrgTree)
{
    lessonMenu_ = true;
    beginBuild();
    for (const TreeNode& row : PrgTree.rows)
        addProgram(cp1252ToUtf8(row.value(1)), cp1252ToUtf8(row.value(0)));
    endBuild();
}

void ReplacementStartMenu::beginBuild()
{
    logFailure("start menu", parts_.lock.setSwitch(LockSwitch::ReplaceStartMenu, true));
    on_ = true;
    items_.clear();
    MenuList_.clear();
    missing_.clear();
    parts_.images.clear();
    imageCount_ = 0;
}

void ReplacementStartMenu::addProgram(const std::string& path, const std::string& given)
{
    // The teacher chose the program on another PC: here it may lie elsewhere under its name.
    const std::string onThisPc = parts_.locate ? parts_.locate(path) : path;
    std::string caption = given;
    if (caption.empty() && !onThisPc.empty() && parts_.nameOf)
        caption = parts_.nameOf(onThisPc);
    if (caption.empty())
        caption = captionOf(path);
    // The entry stays even when the item is left out, so tags remain row numbers.
    MenuList_.push_back(onThisPc.empty() ? path : onThisPc);
    const int tag = int(MenuList_.size()) - 1;
    if (onThisPc.empty() || !parts_.images.addShortcutIcon(onThisPc)) {
        qCWarning(clientLog) << "start menu: program not on this PC:" << path.c_str();
        missing_.push_back(caption);
        return;
    }
    items_.push_back({caption, imageCount_++, tag});
}

void ReplacementStartMenu::endBuild()
{
    items_.push_back({SeparatorCaption, -1, SeparatorTag});
    parts_.images.addShutdownIcon();
    items_.push_back({ShutdownCaption, imageCount_++, ShutdownTag});
    emit menuChanged();
}

void ReplacementStartMenu::endLessonStartMenu()
{
    if (!lessonMenu_)
        return;
    if (profileMenu_) {
        const TreeList profile = *profileMenu_;
        BuildProfileStartMenu(profile);
    } else {
        switchOff();
    }
}

void ReplacementStartMenu::switchOff()
{
    lessonMenu_ = false;
    profileMenu_.reset();
    logFailure("start menu", parts_.lock.setSwitch(LockSwitch::ReplaceStartMenu, false));
    if (!on_)
        return;
    on_ = false;
    emit menuChanged();
}

void ReplacementStartMenu::itemClicked(int tag)
{
    if (tag == ShutdownTag) {
        if (parts_.confirmShutdown)
            parts_.confirmShutdown([this] { ShutdownPC(); });
        return;
    }
    if (tag < 0 || tag >= int(MenuList_.size()))
        return;
    // The pupil is not told: the program simply does not come.
    logFailure("open", parts_.programs.open(std::string(trimBlanks(MenuList_[std::size_t(tag)])),
                           [](const std::string& reason) { logFailure("open", Result::failed(reason)); }));
}

void ReplacementStartMenu::ShutdownPC()
{
    logFailure("keyboard lock", parts_.lock.setSwitch(LockSwitch::KeyboardHook, true));
    // The PC goes off also when the master cannot hear of it.
    if (parts_.sendLogout && !parts_.sendLogout())
        qCInfo(clientLog) << "shutdown: LOGOUT not sent, the master is not connected";
    logFailure("power off", parts_.power.powerOff());
}

} // namespace varnel::client
