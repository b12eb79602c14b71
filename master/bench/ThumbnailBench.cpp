// The master's cost per thumbnail: decoding a pupil's 1920x1080 picture for a 200x150 panel and
// showing it there (the panel's pixmap), and the bytes of one picture at the grid's qualities.
// Runs offscreen; the share of one core for 30 pupil PCs at one picture per second is printed.
#include "master/ui/screens/TZEMPicturePanel.h"
#include "platform/JpegCodec.h"
#include "platform/testing/SampleScreens.h"

#include <QApplication>
#include <QPixmap>

#include <chrono>
#include <cstdio>

using namespace varnel;
using namespace varnel::master;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TZEMPicturePanel panel;
    panel.show();

    std::printf("screen         quality  bytes/picture  decode+show ms/thumbnail  30 PCs at 1/s: share of one core\n");
    for (const auto& [name, windows] : {std::pair{"typical (2 windows)", 2}, std::pair{"busy (6 windows)", 6}})
    for (int quality : {30, 50, 60, 80}) {
        const Bitmap screen = testing::desktopLikePicture(1920, 1080, windows);
        const std::string jpeg = JpegCodec::encode(screen, quality);
        const QByteArray bytes(jpeg.data(), qsizetype(jpeg.size()));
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
        std::printf("%-20s %3d  %13zu  %24.2f  %6.1f %%\n", name, quality, jpeg.size(), best, best * 30 / 1000 * 100);
    }
    return 0;
}
