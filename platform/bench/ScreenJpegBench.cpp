// Capture plus JPEG encode of a 1920x1080 screen against the encode of the same pixels alone,
// and the decode cost and size of one thumbnail. Runs against a private Xvfb server.
#include "platform/JpegCodec.h"
#include "platform/testing/SampleScreens.h"
#include "platform/testing/XvfbServer.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11ScreenCapture.h"

#include <chrono>
#include <cstdio>
#include <functional>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace varnel;

namespace {

// Milliseconds per run, the best of several rounds.
double millisecondsPerRun(const std::function<void()>& work, int runs = 20)
{
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < runs; ++i)
            work();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count() / runs);
    }
    return best;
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
    const double encodeOnly = millisecondsPerRun([&] { bytes = JpegCodec::encode(screen, 60).size(); });
    const double captureAndEncode = millisecondsPerRun([&] { JpegCodec::encode(capture.capture(), 60); });
    const double captureOnly = millisecondsPerRun([&] { capture.capture(); });
    const std::string jpeg = JpegCodec::encode(screen, 60);
    const double decodeThumbnail = millisecondsPerRun([&] { JpegCodec::decode(jpeg, 200, 150); }, 100);
    const double decodeFull = millisecondsPerRun([&] { JpegCodec::decode(jpeg); });

    std::printf("screen 1920x1080, quality 60, shared memory: %s\n", capture.usesSharedMemory() ? "yes" : "no");
    std::printf("capture alone:          %7.2f ms\n", captureOnly);
    std::printf("encode alone:           %7.2f ms\n", encodeOnly);
    std::printf("capture + encode:       %7.2f ms  (ratio %.2f)\n", captureAndEncode, captureAndEncode / encodeOnly);
    std::printf("picture size:           %7zu bytes\n", bytes);
    std::printf("decode full size:       %7.2f ms\n", decodeFull);
    std::printf("decode for a thumbnail: %7.2f ms  (scaled to 240x135)\n", decodeThumbnail);
    return 0;
}
