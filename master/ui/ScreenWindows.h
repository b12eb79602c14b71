#pragma once
// The master's screen windows put together: the thumbnail grid behind "Bildschirme", the big
// view (one at a time), the message dialog, and the stream intake's pictures routed to them.
// Made once by the program for its main window.
#include "master/core/net/CommandQueue.h"

#include <QObject>
#include <QPointer>

namespace varnel {

class ImageIntake;
class TBigImageViewDlg;
class TMainFormDlg;
class TReceiveMessageDlg;
class TScreenShotViewGridDlg;

class ScreenWindows : public QObject {
    Q_OBJECT
public:
    // Uses the main window's stream intake and sends its commands through `commands`.
    ScreenWindows(TMainFormDlg& mainForm, net::CommandQueue& commands);
    ~ScreenWindows() override;

    TScreenShotViewGridDlg* grid() const;
    TBigImageViewDlg* bigView() const;
    TReceiveMessageDlg& messageDialog() { return *messages; }

    // `TBigImageThread` without remote control: a new big view for this PC.
    void openBigView(const QString& address, const QString& room, const QString& clientSign, const QByteArray& jpeg);
    // `OpenClientMessage`: the message dialog for the signed-in PC of this room and sign.
    void OpenClientMessage(const QString& room, const QString& clientSign);

private:
    TMainFormDlg& mainForm;
    net::CommandQueue& commands;
    QPointer<TScreenShotViewGridDlg> gridWindow;
    QPointer<TBigImageViewDlg> bigViewWindow;
    TReceiveMessageDlg* messages;
};

} // namespace varnel
