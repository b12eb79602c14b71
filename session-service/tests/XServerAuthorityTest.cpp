// Finding the X server's own authority: display names, the listening sockets in /proc/net/unix
// and the "-auth" argument of a command line, as tables of texts. Finding it on a real server is
// part of SessionServiceTest.
#include "session-service/XServerAuthority.h"

#include <QTest>

using varnel::session::XServerAuthority;

namespace {

// A command line as /proc/<pid>/cmdline holds it: each argument ended by a NUL byte.
QByteArray commandLine(std::initializer_list<const char*> arguments)
{
    QByteArray result;
    for (const char* argument : arguments)
        result.append(argument).append('\0');
    return result;
}

} // namespace

class XServerAuthorityTest : public QObject {
    Q_OBJECT

private slots:
    void displayNumbers_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<int>("number"); // -1: none
        QTest::newRow("plain") << ":0" << 0;
        QTest::newRow("screen") << ":12.1" << 12;
        QTest::newRow("other host") << "school:0" << -1;
        QTest::newRow("unix prefix") << "unix:0" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("no number") << ":" << -1;
        QTest::newRow("letters") << ":0x" << -1;
        QTest::newRow("too long") << ":12345678" << -1;
    }
    void displayNumbers()
    {
        QFETCH(QString, display);
        QFETCH(int, number);
        QCOMPARE(XServerAuthority::displayNumber(display.toStdString()).value_or(-1), number);
    }

    void listeningSocketsOfTheDisplayOnly()
    {
        const std::string table =
            "Num       RefCount Protocol Flags    Type St Inode Path\n"
            "0000000000000000: 00000002 00000000 00010000 0001 01 1001 @/tmp/.X11-unix/X5\n"
            "0000000000000000: 00000002 00000000 00010000 0001 01 1002 /tmp/.X11-unix/X5\n"
            "0000000000000000: 00000003 00000000 00000000 0001 03 1003 /tmp/.X11-unix/X5\n"   // a client's end
            "0000000000000000: 00000002 00000000 00010000 0001 01 1004 /tmp/.X11-unix/X50\n"  // another display
            "0000000000000000: 00000002 00000000 00010000 0001 01 1005 /home/pupil/.X11-unix/X5\n"
            "0000000000000000: 00000002 00000000 00010000 0001 01 1006\n"                     // no name
            "garbage\n";
        QCOMPARE(XServerAuthority::listeningSockets(table, 5), (std::vector<unsigned long>{1001, 1002}));
        QVERIFY(XServerAuthority::listeningSockets(table, 6).empty());
    }

    void authArguments_data()
    {
        QTest::addColumn<QByteArray>("commandLine");
        QTest::addColumn<QString>("file"); // empty: none
        QTest::newRow("lightdm") << commandLine({"/usr/lib/xorg/Xorg", ":0", "-seat", "seat0", "-auth",
                                                 "/var/run/lightdm/root/:0", "-nolisten", "tcp"})
                                 << "/var/run/lightdm/root/:0";
        QTest::newRow("none") << commandLine({"Xvfb", ":3", "-nolisten", "tcp"}) << "";
        QTest::newRow("last without value") << commandLine({"X", ":0", "-auth"}) << "";
        QTest::newRow("program named -auth") << commandLine({"-auth", "/tmp/x"}) << "";
    }
    void authArguments()
    {
        QFETCH(QByteArray, commandLine);
        QFETCH(QString, file);
        QCOMPARE(QString::fromStdString(XServerAuthority::authArgument(commandLine.toStdString()).value_or("")), file);
    }
};

QTEST_GUILESS_MAIN(XServerAuthorityTest)
#include "XServerAuthorityTest.moc"
