#pragma once
// Copies the pupil's screen as it is displayed into a bitmap.
#include "platform/Bitmap.h"

namespace varnel {

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    // The whole primary screen from (0, 0). Throws std::runtime_error when it cannot be read.
    virtual Bitmap capture() = 0;
};

} // namespace varnel
