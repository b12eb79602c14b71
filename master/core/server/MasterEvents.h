#pragma once
// What the request workers tell the windows: pupil PCs signing in and out, the lesson lines, and
// the program-tree request's progress. One long-lived object of the central object; a window (or
// its logic) connects to the signals it shows, and Qt drops the connection when either side goes,
// so a window never unhooks itself and no worker can reach a freed window. Emitted on the main
// thread, in the order the lines arrive; every receiver catches its own errors.
#include "master/core/net/CommandRequest.h"

#include <QObject>
#include <QString>

namespace varnel::master {

class MasterEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The set of signed-in clients changed around `clientIdent` (signed in, or signed out on its own).
    void onlineStateChanged(const QString& clientIdent);
    // A registered PC signed in (after onlineStateChanged).
    void clientSignedIn(const QString& clientIdent);
    // Its LOGIN line with every field and the sender's address (for the lesson view).
    void loginReceived(const net::CommandRequest& login);
    // A second address claimed a PC: a LOGIN for `clientIdent` from `otherAddress` while it is
    // signed in from `liveAddress`, or a Register that would rename it or move it to another room
    // from an address it did not sign in from last (`liveAddress`). The claim was refused.
    void pcClaimedByTwoAddresses(const QString& clientIdent, const QString& liveAddress, const QString& otherAddress);
    // Every PC at the address signed out (LOGOUT, or its last signed-in connection ended).
    void addressSignedOut(const QString& address);
    // A LESSON line: the pupil has started the task.
    void lessonStarted(const net::CommandRequest& lesson);
    // A WORKRESULT line: the pupil's result is ready to be fetched.
    void workResultReady(const net::CommandRequest& workResult);
    // The program-tree request's progress window shows this text (ProgramTreeRequest.h); the
    // request is over and the window closes.
    void programTreeStatus(const QString& text);
    void programTreeFinished();
    // The program tree a PC sent was refused (damaged, or past the bounds of a real one): the
    // teacher is told `text`.
    void programTreeRefused(const QString& text);
};

} // namespace varnel::master
