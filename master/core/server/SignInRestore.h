#pragma once
// A pupil PC that signs in gets its stored restrictions again at once, whether or not the teacher
// has opened the classroom console. The agent applies the profile it kept ("restrict.dat") at
// every sign-in; answered from the PC's stored rows (none stored: nothing restricted), it never
// comes back with restrictions the console does not show, also after the console restarted.
// Made with the command server, so it answers from the first sign-in on. Main thread only.
#include <QObject>
#include <QString>

namespace varnel::master {

class TMainObject;

class SignInRestore : public QObject {
    Q_OBJECT
public:
    // Follows the sign-ins of the central object's Events; sends through its `IPClient`.
    explicit SignInRestore(TMainObject& main, QObject* parent = nullptr);

    // Sends the PC at `address` its stored flags and start menu, without its one-shots (programs
    // started, shut down); a PC without stored rows gets every restriction lifted. A database
    // error sends nothing, so the PC is never told less than what is stored.
    void Reapply(const QString& clientIdent, const QString& address);

private:
    void signedIn(const QString& clientIdent);

    TMainObject& main;
};

} // namespace varnel::master
