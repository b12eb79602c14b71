#pragma once
// What the sign-out asks of a view of screenshot panels (the thumbnail grid, the speed bar).
#include <QString>

namespace varnel::master {

class ThumbnailHooks {
public:
    virtual ~ThumbnailHooks() = default;
    // Every panel of the PC at `address` shows the view's empty picture.
    virtual void ShowPlaceholder(const QString& address) = 0;
};

} // namespace varnel::master
