#pragma once
// The icons of a room's program tree (Windows icon files) as the windows draw them.
#include <QByteArray>
#include <QIcon>
#include <QList>

namespace varnel::master {

// Icon n at index n; a file that cannot be read gives an empty icon in its place.
QList<QIcon> programTreeIcons(const QList<QByteArray>& iconFiles);

} // namespace varnel::master
