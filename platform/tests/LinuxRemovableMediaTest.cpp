// The removable-media lock on Linux against a sysfs tree of the test (drive kinds, the system's
// disk behind device mapper), a fake udisks2 on a private system bus (unmount and eject of the
// right drive), and the flag file that the polkit rule reads.
#include "platform/LinuxRemovableMedia.h"
#include "platform/testing/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace varnel;
namespace fs = std::filesystem;

using InterfaceProperties = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceProperties>;

namespace {

const QString Root = QStringLiteral("/org/freedesktop/UDisks2");

void writeFile(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

// A disk of the fake sysfs: its folder below devices/, linked from block/.
fs::path addDisk(const fs::path& sysfs, const std::string& parent, const std::string& name, const char* removable,
                 const char* scsiType)
{
    const fs::path folder = sysfs / "devices" / parent / "block" / name;
    writeFile(folder / "removable", removable);
    if (scsiType)
        writeFile(folder / "device" / "type", scsiType);
    fs::create_directories(sysfs / "block");
    fs::create_symlink(folder, sysfs / "block" / name);
    return folder;
}

// Everything the fake udisks2 was asked, in order.
struct CallLog {
    QMutex mutex;
    QStringList calls;
    void add(const QString& call)
    {
        QMutexLocker lock(&mutex);
        calls << call;
    }
    QStringList taken()
    {
        QMutexLocker lock(&mutex);
        return calls;
    }
};

class FakeObjectManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.ObjectManager")
public:
    explicit FakeObjectManager(ManagedObjects objects) : objects_(std::move(objects)) {}
public slots:
    ManagedObjects GetManagedObjects() { return objects_; }
private:
    ManagedObjects objects_;
};

class FakeFilesystem : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UDisks2.Filesystem")
public:
    FakeFilesystem(QString name, CallLog& log) : name_(std::move(name)), log_(log) {}
public slots:
    void Unmount(const QVariantMap&) { log_.add(QStringLiteral("unmount ") + name_); }
private:
    QString name_;
    CallLog& log_;
};

class FakeDrive : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UDisks2.Drive")
public:
    FakeDrive(QString name, CallLog& log) : name_(std::move(name)), log_(log) {}
public slots:
    void Eject(const QVariantMap&) { log_.add(QStringLiteral("eject ") + name_); }
    void PowerOff(const QVariantMap&) { log_.add(QStringLiteral("power off ") + name_); }
private:
    QString name_;
    CallLog& log_;
};

// udisks2 with a USB stick (two partitions, one without a file system) and an internal disk; it
// answers from a thread of its own, as the real daemon answers from its own process.
class FakeUDisks : public QThread {
public:
    explicit FakeUDisks(QString busAddress) : address_(std::move(busAddress)) {}
    CallLog log;

protected:
    void run() override
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("udisks"));
        const auto block = [](const char* device, const QString& drive) {
            return QVariantMap{{QStringLiteral("Device"), QByteArray(device) + '\0'},
                               {QStringLiteral("Drive"), QVariant::fromValue(QDBusObjectPath(drive))}};
        };
        const QString stick = Root + QStringLiteral("/drives/Stick");
        const QString internal = Root + QStringLiteral("/drives/Internal");
        const QString fs = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
        const QString blk = QStringLiteral("org.freedesktop.UDisks2.Block");
        ManagedObjects objects;
        objects[QDBusObjectPath(Root + "/block_devices/sdb")] = {{blk, block("/dev/sdb", stick)}};
        objects[QDBusObjectPath(Root + "/block_devices/sdb1")] = {{blk, block("/dev/sdb1", stick)}, {fs, {}}};
        objects[QDBusObjectPath(Root + "/block_devices/sdb2")] = {{blk, block("/dev/sdb2", stick)}};
        objects[QDBusObjectPath(Root + "/block_devices/sda1")] = {{blk, block("/dev/sda1", internal)}, {fs, {}}};
        objects[QDBusObjectPath(stick)] = {{QStringLiteral("org.freedesktop.UDisks2.Drive"), {}}};
        FakeObjectManager manager(objects);
        FakeFilesystem sdb1(QStringLiteral("sdb1"), log), sda1(QStringLiteral("sda1"), log);
        FakeDrive drive(QStringLiteral("Stick"), log);
        bus.registerObject(Root, &manager, QDBusConnection::ExportAllSlots);
        bus.registerObject(Root + "/block_devices/sdb1", &sdb1, QDBusConnection::ExportAllSlots);
        bus.registerObject(Root + "/block_devices/sda1", &sda1, QDBusConnection::ExportAllSlots);
        bus.registerObject(stick, &drive, QDBusConnection::ExportAllSlots);
        bus.registerService(QStringLiteral("org.freedesktop.UDisks2"));
        exec();
        bus.unregisterService(QStringLiteral("org.freedesktop.UDisks2"));
    }

private:
    QString address_;
};

} // namespace

class LinuxRemovableMediaTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qDBusRegisterMetaType<InterfaceProperties>();
        qDBusRegisterMetaType<ManagedObjects>();
        QVERIFY(folder_.isValid());
    }

    void drivesAreSortedIntoKindsAndTheSystemDiskIsMarked()
    {
        const fs::path sysfs = fs::path(folder_.path().toStdString()) / "sys";
        addDisk(sysfs, "pci0000:00/ata1/host0/target0:0:0/0:0:0:0", "sda", "0", "0");
        addDisk(sysfs, "pci0000:00/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0", "sdb", "0", "0");
        addDisk(sysfs, "pci0000:00/ata2/host1/target1:0:0/1:0:0:0", "sdc", "1", "0");
        addDisk(sysfs, "pci0000:00/ata3/host2/target2:0:0/2:0:0:0", "sr0", "1", "5");
        const fs::path nvme = addDisk(sysfs, "pci0000:00/nvme/nvme0", "nvme0n1", "0", nullptr);
        fs::create_directories(nvme / "device");
        writeFile(nvme / "nvme0n1p2" / "partition", "2");
        addDisk(sysfs, "virtual", "loop0", "0", nullptr);
        // "/" lies on dm-0, an encrypted volume on the second partition of the NVMe disk.
        const fs::path dm = addDisk(sysfs, "virtual", "dm-0", "0", nullptr);
        fs::create_directories(dm / "slaves");
        fs::create_symlink(nvme / "nvme0n1p2", dm / "slaves" / "nvme0n1p2");
        struct stat root {};
        QCOMPARE(::stat("/", &root), 0);
        fs::create_directories(sysfs / "dev" / "block");
        fs::create_symlink(dm, sysfs / "dev" / "block" / (std::to_string(major(root.st_dev)) + ":" + std::to_string(minor(root.st_dev))));

        // "/usr" is a btrfs volume of the card in the reader, whose files carry no device number.
        const fs::path card = fs::path(folder_.path().toStdString()) / "card";
        QCOMPARE(::mknod(card.c_str(), S_IFBLK | 0600, makedev(259, 7)), 0);
        fs::create_symlink(sysfs / "devices" / "pci0000:00/ata2/host1/target1:0:0/1:0:0:0" / "block" / "sdc",
                           sysfs / "dev" / "block" / "259:7");
        const fs::path mountInfo = fs::path(folder_.path().toStdString()) / "mountinfo";
        writeFile(mountInfo, "21 1 0:33 / /usr rw,relatime shared:1 - btrfs " + card.string() + " rw");

        LinuxRemovableMedia::Options options;
        options.sysfs = sysfs;
        options.systemFolders = {"/", "/usr"};
        options.mountInfo = mountInfo;
        LinuxRemovableMedia media(options);
        std::vector<Drive> drives;
        const Result listed = media.drives(drives);
        QVERIFY2(listed, listed.error().c_str());
        QStringList seen;
        for (const Drive& drive : drives)
            seen << QStringLiteral("%1 %2%3").arg(QString::fromStdString(drive.name)).arg(int(drive.kind)).arg(drive.holdsSystem ? " system" : "");
        QCOMPARE(seen, (QStringList{"dm-0 3", "loop0 3", "nvme0n1 2 system", "sda 2", "sdb 1", "sdc 1 system", "sr0 0"}));

        options.sysfs = sysfs / "missing";
        const Result missing = LinuxRemovableMedia(options).drives(drives);
        QVERIFY(!missing);
        QVERIFY(!missing.error().empty());
    }

    void thisMachinesSystemDiskIsMarkedAndItsLoopDevicesLeftAlone()
    {
        LinuxRemovableMedia media;
        std::vector<Drive> drives;
        const Result listed = media.drives(drives);
        QVERIFY2(listed, listed.error().c_str());
        struct stat root {};
        QCOMPARE(::stat("/", &root), 0);
        const bool onBlockDevice = major(root.st_dev) != 0;
        bool systemSeen = false;
        for (const Drive& drive : drives) {
            if (drive.name.starts_with("loop") || drive.name.starts_with("zram") || drive.name.starts_with("dm-"))
                QVERIFY2(drive.kind == DriveKind::Other, drive.name.c_str());
            systemSeen = systemSeen || drive.holdsSystem;
        }
        // Where "/" lies on a disk (not an overlay or network file system), that disk is known.
        if (onBlockDevice)
            QVERIFY(systemSeen);
    }

    void ejectUnmountsTheDrivesFileSystemsThroughUDisks()
    {
        testing::PrivateBus bus;
        FakeUDisks udisks(bus.address());
        udisks.start();
        QTRY_VERIFY(QDBusConnection::systemBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.UDisks2")));

        LinuxRemovableMedia media;
        QVERIFY(media.eject("sdb"));
        QCOMPARE(udisks.log.taken(), (QStringList{"unmount sdb1", "eject Stick"}));
        // A device udisks2 does not know, and a name that is no device's, are not ejected.
        QVERIFY(!media.eject("sdz"));
        QVERIFY(!media.eject("../sdb"));
        QCOMPARE(udisks.log.taken().size(), 2);
        udisks.quit();
        udisks.wait();
    }

    void mountsAreRefusedWhileTheFlagFileExists()
    {
        LinuxRemovableMedia::Options options;
        options.flagFile = fs::path(folder_.path().toStdString()) / "run" / "varnel" / "removable-media-locked";
        LinuxRemovableMedia media(options);
        QVERIFY(media.setMountsRefused(true));
        QVERIFY(fs::exists(options.flagFile));
        QVERIFY(media.setMountsRefused(true));
        QVERIFY(media.setMountsRefused(false));
        QVERIFY(!fs::exists(options.flagFile));
        QVERIFY(media.setMountsRefused(false));
    }

    void aDoorLockNeedsAnOpticalDrive()
    {
        LinuxRemovableMedia::Options options;
        options.devices = folder_.path().toStdString();
        writeFile(options.devices / "notadrive", "x");
        LinuxRemovableMedia media(options);
        QVERIFY(!media.setDoorLocked("notadrive", true));
        QVERIFY(!media.setDoorLocked("sr9", true));
        QVERIFY(!media.setDoorLocked("../notadrive", true));
    }

private:
    QTemporaryDir folder_;
};

QTEST_GUILESS_MAIN(LinuxRemovableMediaTest)
#include "LinuxRemovableMediaTest.moc"
