#pragma once
// The replacement start menu: the programs the teacher allowed, a separator and "PC
// herunterfahren", built from a restriction profile's program rows or a lesson's program list.
// While it is on, the desktop's own panels are hidden by the workstation lock and the agent shows
// this menu behind its own start button. An item opens its shortcut as the pupil; the shutdown
// entry asks first, then blocks the keyboard, signs out from the master and powers the PC off.
#include "common/TreeList.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnel {
class ProgramStarter;
class SystemPower;
class WorkstationLock;
} // namespace varnel

namespace varnel::client {

class StartMenuImages;

struct StartMenuItem {
    std::string caption;
    int imageIndex = -1;
    int tag = 0;

    bool operator==(const StartMenuItem&) const = default;
};

class ReplacementStartMenu : public QObject {
    Q_OBJECT
public:
    static constexpr int SeparatorTag = 9998;
    static constexpr int ShutdownTag = 9999;
    static inline const std::string SeparatorCaption = "-";
    static inline const std::string ShutdownCaption = "PC herunterfahren";
    static inline const QString ShutdownQuestion = QStringLiteral("Wollen Sie den PC wirklich herunterfahren?");

    struct Parts {
        WorkstationLock& lock;
        ProgramStarter& programs;
        SystemPower& power;
        StartMenuImages& images;
        // Sends `LOGOUT` to the master; false when there is no connection.
        std::function<bool()> sendLogout;
        // Asks `ShutdownQuestion` (Yes and Cancel) without waiting; calls `yes` on Yes.
        std::function<void(std::function<void()> yes)> confirmShutdown;
        // The entry on this PC for a program's path (ProgramLocator); empty when the PC has no
        // such program. None: every path is taken as it is.
        std::function<std::string(const std::string& path)> locate = {};
        // The name the desktop shows for an entry `locate` found (ProgramLocator); empty when
        // unknown. None: a profile's programs are named by their entries' file names.
        std::function<std::string(const std::string& entry)> nameOf = {};
    };

    explicit ReplacementStartMenu(Parts parts, QObject* parent = nullptr);

    // From the program rows of a restriction profile (row 8 on, "START," rows left out). An item
    // is named as the desktop names its entry on this PC, else by the entry's file name.
    void BuildProfileStartMenu(const TreeList& RestrictTree);
    // From a lesson's program list (`PrgTree`): value 0 the caption, value 1 the shortcut.
    void BuildLessonStartMenu(const TreeList& PrgTree);
    // `ReplaceStartmenu` off: the desktop's own menu and panels are back, the start button goes.
    void switchOff();
    // The lesson's task has ended (handed in or collected): a menu the lesson built goes, and the
    // profile's menu that it covered comes back (else the desktop's own). Nothing for any other menu.
    void endLessonStartMenu();

    // The click on the item with `tag`.
    void itemClicked(int tag);
    // Blocks the keyboard, sends `LOGOUT` (a failure is ignored) and powers the PC off.
    void ShutdownPC();

    bool isOn() const { return on_; }
    const std::vector<StartMenuItem>& items() const { return items_; }
    const std::vector<std::string>& MenuList() const { return MenuList_; }
    // The captions of the programs of the last build that this PC could not offer: no entry of
    // the name the pupil cannot change, its program not installed, or the entry unreadable. A
    // profile's program is named as its item would be: by its entry's name where this PC has the
    // entry, else by the file name the profile gives.
    const std::vector<std::string>& missingPrograms() const { return missing_; }

signals:
    // The items changed, or the menu was switched on or off.
    void menuChanged();

private:
    void beginBuild();
    void addProgram(const std::string& path, const std::string& caption);
    void endBuild();

    Parts parts_;
    bool on_ = false;
    bool lessonMenu_ = false;            // the menu on is a lesson's
    std::optional<TreeList> profileMenu_; // the profile in force asks for this menu
    int imageCount_ = 0;
    std::vector<StartMenuItem> items_;
    std::vector<std::string> MenuList_;
    std::vector<std::string> missing_;
};

} // namespace varnel::client
