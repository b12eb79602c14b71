// Power-off and restart through logind against a private D-Bus daemon that stands in for the system bus, with
// a fake logind on it; the fallback is a script that only writes down how it was called.
#include "platform/LogindSystemPower.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

using namespace varnel;

namespace {

// What logind's manager object answers to PowerOff: it writes the call down.
class FakeLogindManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    QList<bool> powerOffCalls;
    QList<bool> rebootCalls;

public slots:
    void PowerOff(bool interactive) { powerOffCalls.append(interactive); }
    void Reboot(bool interactive) { rebootCalls.append(interactive); }
};

} // namespace

class LogindSystemPowerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        bus_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address")});
        QVERIFY(bus_.waitForStarted());
        QTRY_VERIFY(bus_.canReadLine());
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        // Read by Qt when the program first asks for the system bus.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toUtf8());
        fallback_ = folder_.filePath("fallback");
        std::ofstream(fallback_.toStdString()) << "#!/bin/sh\necho \"$@\" > " << folder_.filePath("fallback.ran").toStdString()
                                               << "\n";
        QFile::setPermissions(fallback_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void asksLogindWithoutInteraction()
    {
        QDBusConnection logindSide = QDBusConnection::connectToBus(address_, QStringLiteral("logind"));
        FakeLogindManager manager;
        QVERIFY(logindSide.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager,
                                          QDBusConnection::ExportAllSlots));
        QVERIFY(logindSide.registerService(QStringLiteral("org.freedesktop.login1")));

        LogindSystemPower power({fallback_}, {fallback_});
        QVERIFY(power.powerOff());
        QTRY_COMPARE(manager.powerOffCalls, QList<bool>{false});
        QVERIFY(power.reboot());
        QTRY_COMPARE(manager.rebootCalls, QList<bool>{false});
        QCOMPARE(manager.powerOffCalls.size(), 1);
        QTest::qWait(100);
        QVERIFY(!QFile::exists(folder_.filePath("fallback.ran")));

        logindSide.unregisterService(QStringLiteral("org.freedesktop.login1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
    }

    void withoutLogindTheFallbackRuns()
    {
        LogindSystemPower power({fallback_, QStringLiteral("poweroff")}, {fallback_, QStringLiteral("reboot")});
        const auto ran = [this] {
            QFile file(folder_.filePath("fallback.ran"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QVERIFY(power.powerOff()); // the refusal arrives later
        QTRY_COMPARE(ran(), QByteArray("poweroff\n"));
        QVERIFY(power.reboot());
        QTRY_COMPARE(ran(), QByteArray("reboot\n"));
    }

    // The request was taken (the answer comes on the bus), logind refused, and the fallback cannot
    // be started: whoever asked learns it, with both reasons.
    void aRefusalWithoutAFallbackIsToldLater()
    {
        LogindSystemPower power({}, {folder_.filePath("no-such-program")});
        QStringList told;
        power.setLateFailureHandler([&](const std::string& reason) { told << QString::fromStdString(reason); });
        QVERIFY(power.reboot());
        QTRY_COMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith("logind: ") && told[0].contains("cannot start " + folder_.filePath("no-such-program")),
                 qPrintable(told[0]));
    }

    // No logind, and the command fails as systemctl does without it: whoever asked learns what
    // the command said.
    void aFallbackThatFailsIsToldLater()
    {
        const QString failing = folder_.filePath("failing");
        std::ofstream(failing.toStdString()) << "#!/bin/sh\necho \"Failed to connect to bus: No such file or directory\" >&2\n"
                                                "exit 1\n";
        QFile::setPermissions(failing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        LogindSystemPower power({}, {failing, QStringLiteral("reboot")});
        QStringList told;
        power.setLateFailureHandler([&](const std::string& reason) { told << QString::fromStdString(reason); });
        QVERIFY(power.reboot());
        QTRY_COMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith("logind: ") && told[0].contains(failing + " reboot failed (1)")
                     && told[0].endsWith("Failed to connect to bus: No such file or directory"),
                 qPrintable(told[0]));
    }

    void cleanupTestCase()
    {
        bus_.kill();
        bus_.waitForFinished();
    }

private:
    QTemporaryDir folder_;
    QProcess bus_;
    QString address_;
    QString fallback_;
};

QTEST_GUILESS_MAIN(LogindSystemPowerTest)
#include "LogindSystemPowerTest.moc"
