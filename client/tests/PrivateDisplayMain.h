#pragma once
// The main function of a widget test that needs a real X display of its own: the lock screen
// and the workstation lock take keyboard and mouse of the whole display, so they get a private
// Xvfb and never disturb tests that run beside them. The test class takes the display's name.
#include "platform/testing/XvfbServer.h"

#include <QApplication>
#include <QTest>

#define VARNEL_PRIVATE_DISPLAY_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char** argv)                                                                                  \
    {                                                                                                                \
        varnel::testing::XvfbServer server(1280, 1024, 150, 159);                                                    \
        qputenv("QT_QPA_PLATFORM", "xcb");                                                                           \
        qputenv("DISPLAY", QByteArray::fromStdString(server.name()));                                                \
        QApplication app(argc, argv);                                                                                \
        TestClass test(server.name());                                                                               \
        return QTest::qExec(&test, argc, argv);                                                                      \
    }
