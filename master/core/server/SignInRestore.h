#pragma once
// A pupil PC that signs in gets its stored restrictions again at once, whether or not the teacher
// has opened the classroom console. The agent applies the profile it kept ("restrict.dat") at
// every sign-in; answered from the PC's stored rows (none stored: nothing restricted), it never
// comes back with restrictions the console does not show, also after the console restarted. The
// kiosk browser goes only to the PCs it was started for. The request workers hand it the rows
// their batch of sign-ins read, so a sign-in costs no statement of its own. Main thread only.
#include "master/core/net/LoggedKeys.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace varnel::master {

class TMainObject;

class SignInRestore : public QObject {
    Q_OBJECT
public:
    // What a PC's stored rows say: its flags (SHP_RESTRICTIONS, empty when no row is stored) and
    // the links of its start menu.
    struct Stored {
        QString flags;
        QStringList menuLinks;
    };

    // Sends through the central object's `IPClient`.
    explicit SignInRestore(TMainObject& main, QObject* parent = nullptr);

    // Sends the PC at `address` its stored flags and start menu, without its one-shots (programs
    // started, shut down); a PC without stored rows gets every restriction lifted.
    void Reapply(const QString& clientIdent, const QString& address, const Stored& stored);
    // The same, reading the PC's rows first; a database error sends nothing, so the PC is never
    // told less than what is stored.
    void Reapply(const QString& clientIdent, const QString& address);

private:
    TMainObject& main;
    net::LoggedKeys unsentLines{std::chrono::minutes(1)}; // addresses told of lately
};

} // namespace varnel::master
