#include "platform/testing/SampleScreens.h"

namespace varnel::testing {

Bitmap desktopLikePicture(int width, int height, int windows)
{
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bitmap.row(y) + x * 4;
            p[0] = std::uint8_t(x * 255 / width);
            p[1] = std::uint8_t(y * 255 / height);
            p[2] = 0x60;
            p[3] = 0xFF;
        }
    for (int window = 0; window < windows; ++window) {
        const int left = 80 + window * 260, top = 60 + window * 120;
        for (int y = top; y < top + 500 && y < height; ++y)
            for (int x = left; x < left + 700 && x < width; ++x) {
                std::uint8_t* p = bitmap.row(y) + x * 4;
                // Lines of 7x11 "glyphs" picked from a small set, as text on a page.
                const int line = (y - top) / 18, row = (y - top) % 18, column = (x - left) / 8;
                const unsigned glyph = (unsigned(line) * 31u + unsigned(column) * 17u) % 23u;
                const bool text = (y - top) > 30 && row < 11 && (x - left) % 8 < 7 && (x - left) < 600
                    && ((glyph * 2654435761u) >> ((row * 7 + (x - left) % 8) % 29)) & 1;
                p[0] = p[1] = p[2] = text ? 0x20 : 0xF0;
            }
    }
    return bitmap;
}

} // namespace varnel::testing
