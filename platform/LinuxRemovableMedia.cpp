#include "platform/LinuxRemovableMedia.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace varnel {

namespace fs = std::filesystem;

namespace {

const QString UDisksService = QStringLiteral("org.freedesktop.UDisks2");
const QString BlockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString FilesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString DriveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");

using InterfaceProperties = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceProperties>;

// Device mapper over RAID over partitions is as deep as real systems go; a loop is cut off.
constexpr int MaxStackDepth = 8;

// The first line of a small sysfs file, or an empty text.
std::string firstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// A drive's name as the kernel gives it: a file name of /dev, never a path.
bool isDeviceName(const std::string& drive)
{
    return !drive.empty() && drive.find('/') == std::string::npos && drive != "." && drive != "..";
}

// The drive that udisks2 shows for the block device `device`, and the file systems on it.
struct UDisksDrive {
    QDBusObjectPath drive;
    std::vector<QDBusObjectPath> filesystems;
};

QString deviceFileOf(const QVariantMap& block)
{
    QByteArray device = block.value(QStringLiteral("Device")).toByteArray();
    if (device.endsWith('\0'))
        device.chop(1);
    return QString::fromUtf8(device);
}

QDBusObjectPath driveOf(const QVariantMap& block)
{
    return qvariant_cast<QDBusObjectPath>(block.value(QStringLiteral("Drive")));
}

std::optional<UDisksDrive> findDrive(const ManagedObjects& managed, const QString& device)
{
    UDisksDrive found;
    for (const InterfaceProperties& object : managed) {
        const auto block = object.constFind(BlockInterface);
        if (block != object.constEnd() && deviceFileOf(*block) == device)
            found.drive = driveOf(*block);
    }
    if (found.drive.path().isEmpty() || found.drive.path() == QStringLiteral("/"))
        return std::nullopt;
    for (auto object = managed.begin(); object != managed.end(); ++object) {
        const auto block = object->constFind(BlockInterface);
        if (block != object->constEnd() && object->contains(FilesystemInterface) && driveOf(*block) == found.drive)
            found.filesystems.push_back(object.key());
    }
    return found;
}

Result callUDisks(const QString& path, const QString& interface, const QString& method, const QVariantMap& options,
                  int timeoutMs)
{
    QDBusMessage call = QDBusMessage::createMethodCall(UDisksService, path, interface, method);
    call << options;
    const QDBusMessage answer = QDBusConnection::systemBus().call(call, QDBus::Block, timeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage)
        return Result::failed((method + QStringLiteral(" of ") + path + QStringLiteral(": ") + answer.errorMessage()).toStdString());
    return Result::done();
}

} // namespace

Result LinuxRemovableMedia::drives(std::vector<Drive>& found)
{
    const fs::path blocks = options_.sysfs / "block";
    std::error_code ec;
    fs::directory_iterator entries(blocks, ec);
    if (ec)
        return Result::failed("cannot list " + blocks.string() + ": " + ec.message());
    const std::set<std::string> system = systemDisks();
    found.clear();
    for (const fs::directory_entry& entry : entries) {
        Drive drive;
        drive.name = entry.path().filename().string();
        drive.kind = kindOf(drive.name);
        drive.holdsSystem = system.count(drive.name) > 0;
        found.push_back(drive);
    }
    std::sort(found.begin(), found.end(), [](const Drive& a, const Drive& b) { return a.name < b.name; });
    return Result::done();
}

DriveKind LinuxRemovableMedia::kindOf(const std::string& name) const
{
    const fs::path folder = options_.sysfs / "block" / name;
    std::error_code ec;
    // Loop, RAM, device-mapper and RAID devices have no device of their own behind them.
    if (!fs::exists(folder / "device", ec))
        return DriveKind::Other;
    if (firstLine(folder / "device" / "type") == "5" || name.starts_with("sr"))
        return DriveKind::Optical;
    if (firstLine(folder / "removable") == "1")
        return DriveKind::Removable;
    // USB disks often do not call themselves removable; their bus tells.
    const std::string where = fs::canonical(folder, ec).string();
    if (!ec && where.find("/usb") != std::string::npos)
        return DriveKind::Removable;
    return DriveKind::Fixed;
}

std::set<std::string> LinuxRemovableMedia::systemDisks() const
{
    std::set<std::string> disks;
    const auto addDevice = [&](dev_t device) {
        if (major(device) == 0)
            return; // no block device: an overlay, tmpfs or network file system
        const std::string number = std::to_string(major(device)) + ":" + std::to_string(minor(device));
        addDisksBehind(options_.sysfs / "dev" / "block" / number, disks, 0);
    };
    for (const fs::path& folder : options_.systemFolders) {
        struct stat status {};
        if (::stat(folder.c_str(), &status) == 0)
            addDevice(status.st_dev);
        // Some file systems (btrfs) give their files a number of their own; the device the
        // folder's mount comes from tells the disk then.
        struct stat source {};
        const std::string device = mountSource(folder);
        if (!device.empty() && ::stat(device.c_str(), &source) == 0 && S_ISBLK(source.st_mode))
            addDevice(source.st_rdev);
    }
    return disks;
}

std::string LinuxRemovableMedia::mountSource(const fs::path& folder) const
{
    // Lines of mountinfo: ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [TAGS...] - TYPE SOURCE ...
    std::ifstream in(options_.mountInfo);
    std::string line;
    std::string source;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, mountPoint;
        if (!(fields >> id >> parent >> numbers >> root >> mountPoint) || mountPoint != folder.string())
            continue;
        std::string word;
        while (fields >> word && word != "-") {
        }
        std::string type;
        fields >> type >> word;
        source = word; // the last mount over the folder counts
    }
    return source.starts_with('/') ? source : std::string();
}

void LinuxRemovableMedia::addDisksBehind(const fs::path& blockFolder, std::set<std::string>& disks, int depth) const
{
    if (depth > MaxStackDepth)
        return;
    std::error_code ec;
    fs::path folder = fs::canonical(blockFolder, ec);
    if (ec)
        return;
    if (fs::exists(folder / "partition", ec))
        folder = folder.parent_path();
    bool stacked = false;
    for (const fs::directory_entry& below : fs::directory_iterator(folder / "slaves", ec)) {
        stacked = true;
        addDisksBehind(below.path(), disks, depth + 1);
    }
    if (!stacked)
        disks.insert(folder.filename().string());
}

Result LinuxRemovableMedia::setDoorLocked(const std::string& drive, bool locked)
{
    if (!isDeviceName(drive))
        return Result::failed("no drive \"" + drive + "\"");
    const fs::path device = options_.devices / drive;
    const int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Result::failed("cannot open " + device.string() + ": " + std::strerror(errno));
    // The kernel keeps the door locked after the close, until it is released the same way.
    const bool done = ::ioctl(fd, CDROM_LOCKDOOR, locked ? 1 : 0) == 0;
    const int error = errno;
    ::close(fd);
    if (!done)
        return Result::failed("door lock of " + device.string() + ": " + std::strerror(error));
    return Result::done();
}

Result LinuxRemovableMedia::eject(const std::string& drive)
{
    if (!isDeviceName(drive))
        return Result::failed("no drive \"" + drive + "\"");
    qDBusRegisterMetaType<InterfaceProperties>();
    qDBusRegisterMetaType<ManagedObjects>();
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return Result::failed("no system bus for udisks2");
    const QDBusMessage call = QDBusMessage::createMethodCall(UDisksService, QStringLiteral("/org/freedesktop/UDisks2"),
                                                             QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                             QStringLiteral("GetManagedObjects"));
    const QDBusReply<ManagedObjects> objects = bus.call(call, QDBus::Block, options_.udisksTimeoutMs);
    if (!objects.isValid())
        return Result::failed("udisks2: " + objects.error().message().toStdString());
    const std::optional<UDisksDrive> found = findDrive(objects.value(), QString::fromStdString("/dev/" + drive));
    if (!found)
        return Result::failed("udisks2 knows no drive of /dev/" + drive);
    // Unmounted even while a program of the pupil has a file open on it; a file system that is
    // not mounted answers with an error, which changes nothing.
    const QVariantMap force{{QStringLiteral("force"), true}};
    for (const QDBusObjectPath& filesystem : found->filesystems)
        callUDisks(filesystem.path(), FilesystemInterface, QStringLiteral("Unmount"), force, options_.udisksTimeoutMs);
    const Result ejected = callUDisks(found->drive.path(), DriveInterface, QStringLiteral("Eject"), {}, options_.udisksTimeoutMs);
    if (ejected)
        return ejected;
    // A USB disk has no medium to eject: it is switched off instead.
    return callUDisks(found->drive.path(), DriveInterface, QStringLiteral("PowerOff"), {}, options_.udisksTimeoutMs);
}

Result LinuxRemovableMedia::setMountsRefused(bool refused)
{
    std::error_code ec;
    if (!refused) {
        fs::remove(options_.flagFile, ec);
        if (ec)
            return Result::failed("cannot remove " + options_.flagFile.string() + ": " + ec.message());
        return Result::done();
    }
    fs::create_directories(options_.flagFile.parent_path(), ec);
    std::ofstream flag(options_.flagFile);
    flag << "removable media are locked by the Varnel agent\n";
    if (!flag.good())
        return Result::failed("cannot write " + options_.flagFile.string());
    return Result::done();
}

} // namespace varnel
