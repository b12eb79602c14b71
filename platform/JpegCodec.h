#pragma once
// Baseline JFIF compression of screen pictures and their decompression, with libjpeg(-turbo).
#include "platform/Bitmap.h"

#include <string>
#include <string_view>

namespace varnel {

class JpegCodec {
public:
    // Quality used when a request names none or names something that is not a number.
    static constexpr int DefaultQuality = 60;
    // Pictures larger than this (in pixels, after any scaling) are refused when decoding, so a
    // picture from the network cannot make the reader allocate without bound.
    static constexpr long long MaxDecodedPixels = 64LL * 1024 * 1024;

    // The quality the encoder really uses for a requested number: its low 8 bits (0..255),
    // then below 1 taken as 1 and above 100 as 100, the way the peers have always done it.
    static int encoderQuality(long long requested);

    // A complete baseline colour JFIF file of the bitmap; `quality` is passed through
    // encoderQuality(). Throws std::runtime_error when the bitmap is empty or libjpeg fails.
    static std::string encode(const Bitmap& bitmap, long long quality);

    // Decodes a JPEG file. With a minimum size, the picture is scaled down by libjpeg's DCT
    // scaling (1/2, 1/4, 1/8) as far as it stays at least that large, which makes thumbnails
    // cheap. Throws FormatError for bytes that are not a JPEG picture or a picture too large.
    static Bitmap decode(std::string_view jpeg, int minWidth = 0, int minHeight = 0);
};

} // namespace varnel
