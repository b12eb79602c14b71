#pragma once
// Turns a picture (an icon entry of a room's program tree) into the ICO bytes that a profile's
// start-menu programs keep (MAP_ICON) and that the console's program list shows. The windows
// provide it with the toolkit's image formats; the logic stays without a picture library.
#include <QByteArray>

namespace varnel::master::admin {

class IconConverter {
public:
    virtual ~IconConverter() = default;
    // The picture as ICO bytes; empty when the bytes are no picture.
    virtual QByteArray toIco(const QByteArray& picture) const = 0;
};

} // namespace varnel::master::admin
