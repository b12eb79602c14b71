#include "master/core/net/WireText.h"

#include "common/Cp1252.h"

namespace varnel::master::net {

QString fromWire(std::string_view bytes)
{
    return QString::fromStdString(cp1252ToUtf8(bytes));
}

std::string toWire(const QString& text)
{
    return utf8ToCp1252(text.toStdString());
}

} // namespace varnel::master::net
