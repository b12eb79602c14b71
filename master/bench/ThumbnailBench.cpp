// The master's cost per thumbnail: decoding a pupil's 1920x1080 picture for a panel and showing
// it there (the panel's pixmap), for the thumbnail grid's 200x150 panels and the speed bar's
// 110x100 ones in one run, and the bytes of one picture at the grid's qualities. Runs offscreen;
// the share of one core for 30 pupil PCs at one picture per second is printed, and the speed
// bar's cost as a ratio of the grid's (the goal: no dearer).
#include "master/core/screens/TSpeedBarLogic.h"
#include "master/ui/screens/TZEMPicturePanel.h"
#include "platform/JpegCodec.h"
#include "platform/testing/SampleScreens.h"

#include <QApplication>
#include <QPixmap>

#include <chrono>
#include <cstdio>

using namespace varnel;
using namespace varnel::master;

namespace {

// Milliseconds per picture, the best of three rounds.
double decodeAndShow(TZEMPicturePanel& panel, const QByteArray& bytes)
{
    constexpr int runs = 200;
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < runs; ++i) {
            panel.setImage(bytes);
            QPixmap::fromImage(panel.picture()); // what the panel's picture area draws
        }
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count() / runs);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TZEMPicturePanel grid;
    grid.show();
    TZEMPicturePanel speedBar;
    speedBar.setPanelSize({TSpeedBarLogic::PanelWidth, TSpeedBarLogic::PanelHeight});
    speedBar.show();

    std::printf("screen         quality  bytes/picture  grid ms  speed bar ms  bar/grid  30 PCs at 1/s (grid): share of one core\n");
    for (const auto& [name, windows] : {std::pair{"typical (2 windows)", 2}, std::pair{"busy (6 windows)", 6}})
    for (int quality : {30, 50, 60, 80}) {
        const Bitmap screen = testing::desktopLikePicture(1920, 1080, windows);
        const std::string jpeg = JpegCodec::encode(screen, quality);
        const QByteArray bytes(jpeg.data(), qsizetype(jpeg.size()));
        const double gridMs = decodeAndShow(grid, bytes);
        const double barMs = decodeAndShow(speedBar, bytes);
        std::printf("%-20s %3d  %13zu  %7.2f  %12.2f  %8.2f  %6.1f %%\n", name, quality, jpeg.size(), gridMs, barMs,
            barMs / gridMs, gridMs * 30 / 1000 * 100);
    }
    return 0;
}
