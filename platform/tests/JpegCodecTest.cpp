#include "platform/JpegCodec.h"

#include "common/FormatError.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using varnel::Bitmap;
using varnel::JpegCodec;

namespace {

// A grey picture with a red block, large enough to survive compression.
Bitmap pictureWithRedBlock(int width, int height)
{
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bitmap.row(y) + x * 4;
            const bool red = x >= 40 && x < 120 && y >= 30 && y < 90;
            p[0] = red ? 0x10 : 0x80;
            p[1] = red ? 0x10 : 0x80;
            p[2] = red ? 0xF0 : 0x80;
            p[3] = 0xFF;
        }
    return bitmap;
}

bool near(std::uint32_t rgb, std::uint32_t expected, int tolerance = 24)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((rgb >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

} // namespace

TEST(JpegCodec, EncoderQualityTakesTheLowByteThenClamps)
{
    const struct { long long requested; int expected; } cases[] = {
        {60, 60}, {0, 1}, {1, 1}, {100, 100}, {101, 100}, {255, 100}, {256, 1}, {300, 44}, {-1, 100}, {-200, 56},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JpegCodec::encoderQuality(c.requested), c.expected) << c.requested;
}

TEST(JpegCodec, WritesABaselineJfifThatOtherReadersDecode)
{
    const std::string jpeg = JpegCodec::encode(pictureWithRedBlock(160, 120), 75);
    ASSERT_GT(jpeg.size(), 100u);
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(jpeg.substr(6, 5), std::string("JFIF\0", 5));
    EXPECT_NE(jpeg.find("\xFF\xC0"), std::string::npos) << "baseline frame marker SOF0";
    EXPECT_EQ(jpeg.find("\xFF\xC2"), std::string::npos) << "no progressive frame";

    const auto file = std::filesystem::temp_directory_path() / ("varnel-jpeg-" + std::to_string(getpid()) + ".jpg");
    std::ofstream(file, std::ios::binary) << jpeg;
    EXPECT_EQ(run("identify -format '%w %h %Q' " + file.string()), "160 120 75");
    EXPECT_EQ(run("djpeg -pnm " + file.string() + " | head -c 2"), "P6");
    std::filesystem::remove(file);
}

TEST(JpegCodec, RoundTripKeepsTheColoursInPlace)
{
    const Bitmap decoded = JpegCodec::decode(JpegCodec::encode(pictureWithRedBlock(160, 120), 60));
    ASSERT_EQ(decoded.width, 160);
    ASSERT_EQ(decoded.height, 120);
    EXPECT_TRUE(near(decoded.rgbAt(80, 60), 0xF01010));
    EXPECT_TRUE(near(decoded.rgbAt(10, 10), 0x808080));
    EXPECT_TRUE(near(decoded.rgbAt(150, 110), 0x808080));
}

TEST(JpegCodec, ScalesDownNoFurtherThanTheMinimumSize)
{
    const std::string jpeg = JpegCodec::encode(pictureWithRedBlock(1600, 1200), 60);
    const struct { int minWidth, minHeight, width, height; } cases[] = {
        {0, 0, 1600, 1200}, {1, 1, 200, 150}, {200, 150, 200, 150}, {201, 150, 400, 300}, {800, 10, 800, 600}, {1601, 1, 1600, 1200},
    };
    for (const auto& c : cases) {
        const Bitmap b = JpegCodec::decode(jpeg, c.minWidth, c.minHeight);
        EXPECT_EQ(b.width, c.width) << c.minWidth;
        EXPECT_EQ(b.height, c.height) << c.minWidth;
    }
}

TEST(JpegCodec, RefusesBytesThatAreNoPicture)
{
    const std::string good = JpegCodec::encode(pictureWithRedBlock(64, 64), 60);
    for (const std::string& bad : {std::string(), std::string("not a jpeg at all"), good.substr(0, 20),
                                   std::string("\xFF\xD8\xFF\xD9", 4)})
        EXPECT_THROW(JpegCodec::decode(bad), varnel::FormatError);
}

TEST(JpegCodec, ACutOffPictureStillDecodesToItsFullSize)
{
    const std::string good = JpegCodec::encode(pictureWithRedBlock(160, 120), 60);
    const Bitmap b = JpegCodec::decode(good.substr(0, good.size() / 2));
    EXPECT_EQ(b.width, 160);
    EXPECT_EQ(b.height, 120);
}

TEST(JpegCodec, EncodingAnEmptyPictureFails)
{
    EXPECT_THROW(JpegCodec::encode(Bitmap(), 60), std::runtime_error);
}
