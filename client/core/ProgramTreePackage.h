#pragma once
// Makes the `ProgramTree` the master stores from a shortcut scan: the container with the entry
// "TREE" (the `ShortcutTree`) and one 16 by 16 icon in the Windows icon-file format per image,
// named by its number; image 0 is a folder drawn here, and so is the generic program icon. Safe on a worker thread (images only, no
// widgets).
#include "client/core/ShortcutScanner.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <string>

namespace varnel::client {

class ProgramTreePackage {
public:
    // The container bytes of `scan`, whose tree must be pruned and numbered already. A picture that
    // cannot be read shows the generic program icon in its place. `icons` gets the icon files
    // sent, image n at n.
    static std::string build(ShortcutScanResult& scan, QList<QByteArray>& icons);

    // A picture file (PNG, XPM) as a 16 by 16 icon file; empty when it cannot be read.
    static QByteArray iconFromPicture(const QString& file);
    static QByteArray folderIcon();
    // The generic program icon of the shortcuts that show none of their own.
    static QByteArray programIcon();
};

} // namespace varnel::client
