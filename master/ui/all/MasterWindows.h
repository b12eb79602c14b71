#pragma once
// Every window of the console wired to the main window, as the program runs them: the screens,
// the administration windows, the information window, rooms and lessons, the classroom console
// behind "Restriktionen" and the settings dialog. The program and the test that walks the
// windows build the same set, so what the test opens is what the teacher opens.
#include "master/ui/TMainFormDlg.h"
#include "master/ui/admin/AdminWindows.h"
#include "master/ui/info/InfoWindows.h"
#include "master/ui/lessons/LessonWindows.h"
#include "master/ui/rooms/RoomWindows.h"
#include "master/ui/screens/ScreenWindows.h"

namespace varnel::master {

class MasterWindows {
public:
    explicit MasterWindows(TMainFormDlg& mainForm);

    ScreenWindows& screens() { return screenWindows; }
    AdminWindows& admin() { return adminWindows; }
    InfoWindows& information() { return infoWindows; }
    rooms::RoomWindows& rooms() { return roomWindows; }
    LessonWindows& lessons() { return lessonWindows; }

private:
    ScreenWindows screenWindows;
    AdminWindows adminWindows;
    InfoWindows infoWindows;
    rooms::RoomWindows roomWindows;
    LessonWindows lessonWindows;
};

} // namespace varnel::master
