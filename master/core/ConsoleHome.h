#pragma once
// The console's home as the program takes it at its start, before any window: made when missing,
// open to whom it belongs and to nobody else, and held by one console at a time. A home is the
// teacher's own (owner only), or the teacher PC's store shared by the teachers' group (a folder
// with the set-group-id bit that the group may enter and change and others may not reach, as the
// package makes /var/lib/varnel/master): there every member opens what he makes to the group, and
// the teachers are told apart by the console's own accounts.
#include "platform/HomeLock.h"

#include <QString>

#include <memory>

namespace varnel::master {

// "%1": the folder, "%2": why.
inline const QString HomeUnusableMessage = QStringLiteral("Varnel Master kann seinen Ordner \"%1\" nicht benutzen: %2");
// "%1": the group of the shared folder.
inline const QString JoinGroupHint = QStringLiteral(
    "Wer Varnel Master auf diesem PC benutzt, gehört zur Gruppe \"%1\" (als root: adduser BENUTZER %1, danach neu anmelden).");
// "%1": the Linux user who runs the other console, "%2": its process.
inline const QString ConsoleRunningMessage = QStringLiteral(
    "Varnel Master läuft auf diesem PC bereits, gestartet vom Benutzer \"%1\" (Prozess %2). Auf einem PC läuft nur eine "
    "Konsole zur Zeit, denn sie bedient die Schüler-PCs über ihre Ports.");

class ConsoleHome {
public:
    explicit ConsoleHome(QString folder);
    ~ConsoleHome();

    // Makes the home when missing and takes it for this console (the home stays taken while this
    // object lives); only then sets what this process makes in it (owner only, or the group's in
    // a shared store) and takes from others what this user owns in it, so two consoles never
    // change it at once. The message to show when the home cannot be used or another console
    // holds it (naming who runs that one); empty when it is taken.
    QString prepare();

    bool isShared() const { return shared; }

private:
    QString takeLock(const std::string& path);

    QString folder;
    bool shared = false;
    std::unique_ptr<HomeLock> lock;
};

} // namespace varnel::master
