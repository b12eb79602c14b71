#pragma once
// `ApplyLessonRestrictions`: the restrictions a lesson asks for in its `LessonRestrictionFlags`
// (record row 22, in the lesson check list's order). The workstation-lock switches are cleared
// and set again from the flags, the Internet lock goes to the firewall service, the multimedia
// keys and removable media follow their positions, and the lesson's programs become the start
// menu when the record asks for it. Every action is guarded: one that fails never stops the others.
#include "platform/WorkstationLock.h"

#include "common/TreeList.h"

#include <QString>

#include <functional>
#include <string_view>

namespace varnel {
class LessonRecord;
}

namespace varnel::client {

class FirewallCommandSender;

class LessonRestrictions {
public:
    struct Parts {
        WorkstationLock& lock;
        FirewallCommandSender& firewall;
        // `SetDriveLock`: unlock true frees removable media and stops the 30 s re-lock.
        std::function<void(bool unlock)> setDriveLock;
        // The replacement start menu from the lesson's program list.
        std::function<void(const TreeList& PrgTree)> buildLessonStartMenu;
        std::function<void(const QString&)> log;
        // The lesson's start menu goes (its task has ended): ReplacementStartMenu::endLessonStartMenu.
        std::function<void()> endLessonStartMenu = {};
    };

    explicit LessonRestrictions(Parts parts);

    void ApplyLessonRestrictions(const LessonRecord& record, const TreeList& PrgTree);
    // The task has ended: the lesson's start menu goes. The other restrictions stay until the
    // next profile, as they always did.
    void lessonEnded();
    // The task is open again (`Set_LESSON_FREE`): its start menu comes back when it had one.
    void lessonReopened(const LessonRecord& record, const TreeList& PrgTree);

private:
    void setLock(LockSwitch which, bool on);
    void guarded(std::string_view action, const std::function<void()>& step);

    Parts parts_;
};

} // namespace varnel::client
