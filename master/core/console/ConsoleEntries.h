#pragma once
// The entries of the classroom console's two lists above the tree: the profile box and the
// chosen profile's program list.
#include <QByteArray>
#include <QString>

namespace varnel::master {

struct ProfileEntry {
    QString ident; // ROL_IDENT
    QString name;  // ROL_SIGN1
};

struct ProgramEntry {
    QString ident;       // MAP_IDENT
    QString link;        // MAP_LINK: the program's path
    QString displayName; // as the room's program tree names it (ProgramCaptions)
    QByteArray icon;     // MAP_ICON, as stored
};

} // namespace varnel::master
