// Capture plus JPEG encode of a 1920x1080 screen against the encode of the same pixels alone,
// and the decode cost and size of one thumbnail. Runs against a private Xvfb server. The rounds of
// the timings alternate, so that a busy machine weighs on each alike; each figure is the best
// round, and the ratio the median of the rounds' own ratios.
#include "platform/JpegCodec.h"
#include "platform/testing/SampleScreens.h"
#include "platform/testing/XvfbServer.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11ScreenCapture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace varnel;

namespace {

constexpr int Rounds = 9;

// Milliseconds per run of one round.
double millisecondsPerRun(const std::function<void()>& work, int runs)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        work();
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / runs;
}

double best(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    testing::XvfbServer server(1920, 1080);
    const Bitmap picture = testing::desktopLikePicture(1920, 1080);
    // The root window has no backing pixmap: keep a window with the picture mapped instead.
    X11Display keeper(server.name());
    {
        Display* d = keeper.get();
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        Window w = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1920, 1080, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect, &attributes);
        XMapRaised(d, w);
        XSync(d, False);
        const int screen = DefaultScreen(d);
        XImage* image = XCreateImage(d, DefaultVisual(d, screen), 24, ZPixmap, 0,
                                     reinterpret_cast<char*>(const_cast<std::uint8_t*>(picture.pixels.data())), 1920,
                                     1080, 32, picture.bytesPerLine());
        XPutImage(d, w, DefaultGC(d, screen), image, 0, 0, 0, 0, 1920, 1080);
        XSync(d, False);
        image->data = nullptr;
        XDestroyImage(image);
    }

    X11ScreenCapture capture(server.name());
    const Bitmap screen = capture.capture();
    std::size_t bytes = 0;
    std::vector<double> encodeOnly, captureAndEncode, captureOnly, ratios;
    for (int round = 0; round < Rounds; ++round) {
        encodeOnly.push_back(millisecondsPerRun([&] { bytes = JpegCodec::encode(screen, 60).size(); }, 10));
        captureAndEncode.push_back(millisecondsPerRun([&] { JpegCodec::encode(capture.capture(), 60); }, 10));
        captureOnly.push_back(millisecondsPerRun([&] { capture.capture(); }, 10));
        ratios.push_back(captureAndEncode.back() / encodeOnly.back());
    }
    const std::string jpeg = JpegCodec::encode(screen, 60);
    constexpr int ThumbnailWidth = 200, ThumbnailHeight = 150; // a panel of the thumbnail grid
    const Bitmap thumbnail = JpegCodec::decode(jpeg, ThumbnailWidth, ThumbnailHeight);
    std::vector<double> decodeThumbnail, decodeFull;
    for (int round = 0; round < 3; ++round) {
        decodeThumbnail.push_back(millisecondsPerRun([&] { JpegCodec::decode(jpeg, ThumbnailWidth, ThumbnailHeight); }, 50));
        decodeFull.push_back(millisecondsPerRun([&] { JpegCodec::decode(jpeg); }, 10));
    }

    std::printf("screen %dx%d, quality 60, shared memory: %s, %d alternating rounds\n", screen.width, screen.height,
                capture.usesSharedMemory() ? "yes" : "no", Rounds);
    std::printf("capture alone:          %7.2f ms\n", best(captureOnly));
    std::printf("encode alone:           %7.2f ms\n", best(encodeOnly));
    std::printf("capture + encode:       %7.2f ms  (%.2f times the encode alone: median of the rounds, best %.2f)\n",
                best(captureAndEncode), median(ratios), best(ratios));
    std::printf("picture size:           %7zu bytes\n", bytes);
    std::printf("decode full size:       %7.2f ms\n", best(decodeFull));
    std::printf("decode for a thumbnail: %7.2f ms  (asked for at least %dx%d, decoded at %dx%d)\n", best(decodeThumbnail),
                ThumbnailWidth, ThumbnailHeight, thumbnail.width, thumbnail.height);
    return 0;
}
