#pragma once
// The PC's drives as the removable-media lock sees them, and the requests it makes of them: the
// door lock of optical drives, the eject of a removable medium, and whether the pupil may mount
// removable media at all. A request that fails says why; the lock goes on without it.
#include "platform/Result.h"

#include <string>
#include <vector>

namespace varnel {

enum class DriveKind {
    Optical,   // CD and DVD drives: their door is locked
    Removable, // USB sticks and disks, memory cards: ejected
    Fixed,     // internal disks: left alone
    Other,     // loop, RAM, network and virtual block devices: left alone
};

struct Drive {
    std::string name; // the kernel's name of the whole disk ("sr0", "sdb", "mmcblk0")
    DriveKind kind = DriveKind::Other;
    bool holdsSystem = false; // the running system lies on it: never touched
};

class RemovableMedia {
public:
    virtual ~RemovableMedia() = default;

    // The drives of the PC now, into `found`; fails when they cannot be listed.
    virtual Result drives(std::vector<Drive>& found) = 0;
    // Locks (or releases) the door of an optical drive, so its disc cannot be taken out.
    virtual Result setDoorLocked(const std::string& drive, bool locked) = 0;
    // Unmounts every file system of the drive and ejects its medium (or powers the drive off).
    virtual Result eject(const std::string& drive) = 0;
    // Refuses (or allows again) the pupil's mounts of removable media.
    virtual Result setMountsRefused(bool refused) = 0;
};

} // namespace varnel
