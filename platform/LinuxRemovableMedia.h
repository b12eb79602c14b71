#pragma once
// The removable-media lock on Linux. Drives are read from sysfs: a whole disk whose SCSI type is
// 5 (CD/DVD) is optical; one with the kernel's removable flag, or attached through USB, is
// removable; other disks with a device behind them are fixed, and virtual block devices (loop,
// RAM, device mapper, RAID) count as other. A disk that holds the running system (the file
// systems of "/", "/usr" and "/boot", by their device numbers or the devices they are mounted
// from, through device mapper and RAID down to their disks) is marked, so the lock never touches it.
//
// Optical doors are locked with the CD-ROM door-lock request, which the kernel keeps after the
// device is closed. Removable media are unmounted and ejected through udisks2 on the system bus.
// The pupil's own mounts go through udisks2 as well and are decided by polkit: the rule shipped
// with the package ("49-varnel-removable-media.rules") refuses them while the flag file exists,
// which `setMountsRefused` creates and removes.
#include "platform/RemovableMedia.h"

#include <filesystem>
#include <set>
#include <vector>

namespace varnel {

class LinuxRemovableMedia : public RemovableMedia {
public:
    static constexpr const char* DefaultFlagFile = "/run/varnel/removable-media-locked";

    struct Options {
        std::filesystem::path sysfs = "/sys";
        std::filesystem::path devices = "/dev";
        std::filesystem::path flagFile = DefaultFlagFile;
        // The folders whose file systems make a disk the system's.
        std::vector<std::filesystem::path> systemFolders = {"/", "/usr", "/boot"};
        std::filesystem::path mountInfo = "/proc/self/mountinfo";
        int udisksTimeoutMs = 10000;
    };

    LinuxRemovableMedia() : LinuxRemovableMedia(Options{}) {}
    explicit LinuxRemovableMedia(Options options) : options_(std::move(options)) {}

    Result drives(std::vector<Drive>& found) override;
    Result setDoorLocked(const std::string& drive, bool locked) override;
    Result eject(const std::string& drive) override;
    Result setMountsRefused(bool refused) override;

    // The whole disks that hold the system folders.
    std::set<std::string> systemDisks() const;

private:
    DriveKind kindOf(const std::string& name) const;
    void addDisksBehind(const std::filesystem::path& blockFolder, std::set<std::string>& disks, int depth) const;
    // The file a mount over `folder` comes from ("/dev/sda2"), or an empty text.
    std::string mountSource(const std::filesystem::path& folder) const;

    Options options_;
};

} // namespace varnel
