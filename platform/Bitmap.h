#pragma once
// A screen picture in memory: 32 bits per pixel, bytes blue, green, red, unused (the layout of
// a 24-bit X11 TrueColor screen and of QImage::Format_RGB32), rows top to bottom without padding.
#include <cstdint>
#include <vector>

namespace varnel {

struct Bitmap {
    static constexpr int BytesPerPixel = 4;

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    Bitmap() = default;
    Bitmap(int w, int h) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h) * BytesPerPixel) {}

    int bytesPerLine() const { return width * BytesPerPixel; }
    bool isNull() const { return width <= 0 || height <= 0; }
    std::uint8_t* row(int y) { return pixels.data() + std::size_t(y) * bytesPerLine(); }
    const std::uint8_t* row(int y) const { return pixels.data() + std::size_t(y) * bytesPerLine(); }

    // The pixel as 0xRRGGBB.
    std::uint32_t rgbAt(int x, int y) const
    {
        const std::uint8_t* p = row(y) + std::size_t(x) * BytesPerPixel;
        return (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    }
};

} // namespace varnel
