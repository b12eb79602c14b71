#pragma once
// Texts on the wire are cp1252 bytes; inside the master they are QStrings.
#include <QString>

#include <string>
#include <string_view>

namespace varnel::master::net {

QString fromWire(std::string_view bytes);
// Characters outside cp1252 become '?'.
std::string toWire(const QString& text);

} // namespace varnel::master::net
