#pragma once
// The windows of rooms, classes and seat plans put together: their openers registered with the
// extras window ("Räume", "Klassen", "Sitzpläne"), each list or editor shown over the main window
// without an event loop of its own and reported closed to the extras window; and the live seat
// plan, made once, with the stream intake's snapshots routed to it. Its big view and VNC window
// belong to the screen windows: the program connects `bigViewRequested` and `vncRequested`.
// Made once by the program for its main window.
#include "platform/DesktopProgramStarter.h"
#include "platform/UserSessionLauncher.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <functional>

class QDialog;

namespace varnel::master {
class TMainFormDlg;
}

namespace varnel::master::rooms {

class TActiveSittingsDlg;
class TClassesGrridDlg;
class TClassSittingsDlg;
class TRoomAreasDlg;

class RoomWindows : public QObject {
    Q_OBJECT

public:
    explicit RoomWindows(TMainFormDlg& mainForm);
    ~RoomWindows() override;

    TRoomAreasDlg* roomList() const;
    TClassesGrridDlg* classList() const;
    TClassSittingsDlg* seatPlanEditor() const;
    TActiveSittingsDlg& livePlan() { return *live; }

    // `OpenRoomList`, `OpenClassList`, `OpenSeatPlanEditor`: show the window; `closed` runs when
    // it has been closed.
    void OpenRoomList(std::function<void()> closed = {});
    void OpenClassList(std::function<void()> closed = {});
    void OpenSeatPlanEditor(std::function<void()> closed = {});
    // The live seat plan, marking the seat of `pcName` (empty: none).
    void ShowPlanFor(const QString& pcName = {});

signals:
    void bigViewRequested(const QString& address, const QString& room, const QString& pcName, const QByteArray& jpeg);
    void vncRequested(const QString& address, const QString& pcName, const QString& room);

private:
    // The window is deleted when it closes, after `closed` has run.
    void whenClosed(QDialog* window, std::function<void()> closed);
    // Shows a window over the main window; `closed` runs when it has been closed.
    void showOverMain(QDialog* window, std::function<void()> closed);

    TMainFormDlg& mainForm;
    // The console runs as the teacher: what the grids open (the print file) runs as the teacher too.
    UserSessionLauncher teacherPrograms{PupilSession::current(), {}, {}, true};
    DesktopProgramStarter starter{teacherPrograms};
    QPointer<TRoomAreasDlg> roomListWindow;
    QPointer<TClassesGrridDlg> classListWindow;
    QPointer<TClassSittingsDlg> seatPlanWindow;
    TActiveSittingsDlg* live;
};

} // namespace varnel::master::rooms
