#pragma once
// Texts in the lines to the master are Windows-1252, as the master reads them.
#include "common/Cp1252.h"

#include <QString>

#include <string>

namespace varnel::client {

inline std::string wireText(const QString& text) { return utf8ToCp1252(text.toStdString()); }

} // namespace varnel::client
