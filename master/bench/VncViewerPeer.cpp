// The master's VNC viewer alone in a window of the framebuffer's size at (0, 0), with the settings'
// defaults: the program the VNC benchmark runs beside a stock viewer. "vnc-viewer-peer HOST PORT".
#include "master/core/vnc/VncConnection.h"
#include "master/ui/VncViewerWidget.h"

#include <QApplication>

#include <cstdio>

using namespace varnel::master;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("vnc-viewer-peer HOST PORT\n", stderr);
        return 2;
    }
    VncViewerSettings settings;
    settings.Port = std::atoi(argv[2]);
    VncConnection connection;
    VncViewerWidget viewer(connection);
    viewer.setWindowTitle(QStringLiteral("varnel-vnc-peer"));
    QObject::connect(&connection, &VncConnection::frameResized, &viewer, [&viewer](QSize size) { viewer.resize(size); });
    QObject::connect(&connection, &VncConnection::failed, &app, [](const QString& message) {
        std::fprintf(stderr, "vnc-viewer-peer: %s\n", qPrintable(message));
        QCoreApplication::exit(1);
    });
    viewer.move(0, 0);
    viewer.resize(640, 480);
    viewer.show();
    connection.open(QString::fromLocal8Bit(argv[1]), settings.Port, settings);
    return app.exec();
}
