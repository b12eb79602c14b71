#pragma once
// Tests and benchmarks only: screen contents that compress like a real desktop.
#include "platform/Bitmap.h"

namespace varnel::testing {

// A gradient background with `windows` overlapping windows full of lines of "text" glyphs
// (6 make a busy, text-heavy screen; 2 a typical one).
Bitmap desktopLikePicture(int width, int height, int windows = 6);

} // namespace varnel::testing
