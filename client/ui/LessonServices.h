#pragma once
// The lesson task on the pupil's desktop: the task logic plugged into the agent (`readLesson` and
// the commands `GET_WORKRESULT`, `SET_WORKREADY`, `Set_LESSON_FREE`), the lesson restrictions on
// the profile's workstation lock, firewall, removable-media lock and start menu, the confirmation
// dialog and the task bar. Documents open as the pupil, in the desktop's default application or
// in the lesson's own program.
#include "client/core/LessonRestrictions.h"
#include "client/core/LessonTask.h"
#include "client/ui/TLessonDurationDlg.h"
#include "client/ui/TLessonUserReactDlg.h"
#include "platform/DesktopProgramStarter.h"

namespace varnel {
class DocumentOpener;
}

namespace varnel::client {

class ClientAgent;
class ProfileServices;

class LessonServices {
public:
    // `minuteMs` is the countdown's minute (shorter in tests).
    LessonServices(ClientAgent& agent, ProfileServices& profiles, DocumentOpener& documents,
                   int minuteMs = LessonTask::MinuteMs);
    ~LessonServices();

    LessonTask& task() { return task_; }
    TLessonUserReactDlg& confirmation() { return confirmation_; }
    TLessonDurationDlg& taskBar() { return taskBar_; }

private:
    ClientAgent& agent_;
    DesktopProgramStarter programs_;
    LessonRestrictions restrictions_;
    LessonTask task_;
    TLessonUserReactDlg confirmation_;
    TLessonDurationDlg taskBar_;
};

} // namespace varnel::client
