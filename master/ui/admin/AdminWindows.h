#pragma once
// The administration windows put together: the teacher accounts behind "Benutzer", the registered
// pupil PCs behind "Clients" and the extras window behind "Extras", all in the main window's area,
// and the restriction profile dialogs.
// The print file opens through the desktop's default application. Made once by the program for
// its main window.
#include "master/ui/admin/ProfileWindows.h"

#include "platform/DesktopProgramStarter.h"
#include "platform/UserSessionLauncher.h"

#include <QObject>
#include <QPointer>

namespace varnel::master {

class TExtensionMainDlg;
class TRegClientsGridDlg;
class TMainFormDlg;
class TUsers;

class AdminWindows : public QObject {
    Q_OBJECT

public:
    explicit AdminWindows(TMainFormDlg& mainForm);
    ~AdminWindows() override;

    TUsers* users() const;
    TExtensionMainDlg* extras() const;
    ProfileWindows& profiles() { return profileWindows; }
    TRegClientsGridDlg* clients() const;

private:
    TMainFormDlg& mainForm;
    // The console runs as the teacher: what it opens runs as the teacher too.
    UserSessionLauncher teacherPrograms{PupilSession::current(), {}, {}, true};
    DesktopProgramStarter starter{teacherPrograms};
    ProfileWindows profileWindows;
    QPointer<TUsers> usersWindow;
    QPointer<TExtensionMainDlg> extrasWindow;
    QPointer<TRegClientsGridDlg> clientsWindow;
};

} // namespace varnel::master
