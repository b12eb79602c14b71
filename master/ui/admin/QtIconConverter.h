#pragma once
// The icon converter of the windows: any picture format Qt reads (ICO, PNG, BMP, ...), written
// as an ICO file of at most 256 x 256 pixels.
#include "master/core/admin/IconConverter.h"

namespace varnel::master {

class QtIconConverter : public admin::IconConverter {
public:
    QByteArray toIco(const QByteArray& picture) const override;
};

} // namespace varnel::master
