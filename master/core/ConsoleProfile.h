#pragma once
// The `RestrictionProfile` the master sends a pupil PC on its restriction port, around the PC's
// flags and programs: the central object's lock-screen text, kiosk browser and restore switches.
// One builder for the classroom console's applies and for the stored restrictions a PC gets
// again when it signs in.
#include "common/RestrictionFlags.h"
#include "common/TreeList.h"

#include <QString>
#include <QStringList>

namespace varnel::master {

class TMainObject;

struct ConsoleProfile {
    QString clientIdent;
    RestrictionFlags flags;
    QStringList menuLinks; // the replacement start menu's programs
    QString startLink;     // the program started once, or empty
    bool startDefault = false; // "STARTDEFAULT": stored as the PC's start profile, not applied
    bool browser = true;       // the console's kiosk browser goes with it; otherwise the browser is off

    TreeList build(const TMainObject& main) const;
};

// The flags stored for a PC as its sign-in sends them again: the one-shots (programs started,
// PC shut down) were carried out when the profile first went out and never go again; a text
// shorter than the console's counts as nothing restricted.
RestrictionFlags flagsForSignIn(const QString& storedFlags);

} // namespace varnel::master
