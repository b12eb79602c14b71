#pragma once
// The layout files that come with the program ("<module>Default.dat" in the data folder): the
// starting layout of every teacher's lists until the administrator stores another default.
#include <QByteArray>
#include <QString>

namespace varnel::master::admin {

// The shipped file of a module; empty for a module without one.
QByteArray shippedLayout(const QString& modulName);
// Puts every shipped file that is missing into the data folder.
void installShippedLayouts(const QString& dataPath);

} // namespace varnel::master::admin
