#pragma once
// One row of the classroom console's client tree: a pupil PC of the profile shown, with the
// columns the console fills and the hidden ones it keeps for itself.
#include <QString>
#include <QStringList>

namespace varnel::master {

struct ClientNode {
    QString GroupSign;        // "Gruppe": the profile's name, or "Ohne Gruppenzuordnung"
    QString UserSign;         // "PC Name": RGC_SIGN
    QString PCUserSign;       // "Benutzername": the user signed in on the PC, empty while offline
    QString RouleSign;        // "Profil": what is applied
    QString IndexGroup;       // the profile's ROL_IDENT, "0" for clients without a profile
    QString IndexUser;        // the client's RGC_IDENT
    QString IndexActiveRoule; // the client's restriction flags as last stored or applied
    QString TCPConnectID;     // the client's address as last seen online
    QString ClientRoom;       // RGC_ROOM
    bool online = false;
    bool marked = false;      // selected in the multi-select tree
    bool browserShown = false; // the kiosk browser was started with its last profile
    QStringList missingPrograms; // what the PC reported it could not offer of its start menu
    QStringList warnings;        // what the PC could not do, one German line each (PcWarningsStore)
};

} // namespace varnel::master
