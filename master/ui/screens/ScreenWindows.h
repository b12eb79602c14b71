#pragma once
// The master's screen windows put together: the thumbnail grid behind "Bildschirme" (a window
// in the main window's area), the big view (one at a time), the message dialog, the VNC window,
// the speed bar behind "SpeedBar", "Laufende Anwendungen", and the stream intake's pictures
// routed to them. Made once by the program for its main window.
#include <QObject>
#include <QSize>
#include <QPointer>

namespace varnel::master {

class ImageIntake;
class TBigImageViewDlg;
class TMainFormDlg;
class TReceiveMessageDlg;
class TRunningAppsDlg;
class TScreenShotViewGridDlg;
class TSpeedBarDlg;
class TVNCControlWindowDlg;

class ScreenWindows : public QObject {
    Q_OBJECT
public:
    // Uses the main window's stream intake; its windows send their commands through the main
    // object's `IPClient`, the same queue as the classroom console's, so one PC's commands keep their order.
    explicit ScreenWindows(TMainFormDlg& mainForm);
    ~ScreenWindows() override;

    TScreenShotViewGridDlg* grid() const;
    TBigImageViewDlg* bigView() const;
    TSpeedBarDlg* speedBar() const;
    TReceiveMessageDlg& messageDialog() { return *messages; }
    TVNCControlWindowDlg& vncWindow() { return *vnc; }
    TRunningAppsDlg& runningApps() { return *runningAppsWindow; }

    // `TBigImageThread` without remote control: a new big view for this PC.
    void openBigView(const QString& address, const QString& room, const QString& clientSign, const QByteArray& jpeg);
    // `TGetBigImageThread` of the speed bar: under remote control only the open big view of the
    // same PC takes the picture; otherwise a new big view opens.
    void speedBarBigView(const QString& address, const QString& room, const QString& clientSign, const QByteArray& jpeg);

private:
    // What a window manager's frame takes around a window (borders and title bar), at most.
    static constexpr QSize FrameAllowance{10, 40};
    // Shows a big view maximised, or left of the speed bar while that is shown.
    void showBesideSpeedBar(QWidget* view) const;

    TMainFormDlg& mainForm;
    QPointer<TScreenShotViewGridDlg> gridWindow;
    QPointer<TBigImageViewDlg> bigViewWindow;
    QPointer<TSpeedBarDlg> speedBarWindow;
    TReceiveMessageDlg* messages;
    TVNCControlWindowDlg* vnc;
    TRunningAppsDlg* runningAppsWindow;
};

} // namespace varnel::master
