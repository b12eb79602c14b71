#pragma once
// The removable-media lock: optical drives get their door lock, removable media (USB sticks and
// disks, memory cards) are ejected and the pupil may not mount them, and while the lock is on
// `DriveTimer` repeats the locking every 30 seconds, so drives and media that appear later are
// caught too. Internal disks are never ejected (they may hold data that running programs use),
// and the disk of the running system is never touched. Every request fails silently.
#include <QObject>
#include <QTimer>

#include <set>
#include <string>

namespace varnel {
class RemovableMedia;
}

namespace varnel::client {

class DriveLock : public QObject {
    Q_OBJECT
public:
    static constexpr int RelockIntervalMs = 30000;

    explicit DriveLock(RemovableMedia& media, int relockIntervalMs = RelockIntervalMs, QObject* parent = nullptr);

    // Locks (unlock false) or frees (unlock true) the drives once.
    void LockDrives(bool unlock);
    // Unlock true stops `DriveTimer`, frees the drives and allows mounts again; unlock false
    // refuses mounts, locks the drives now and starts `DriveTimer`.
    void SetDriveLock(bool unlock);

    const QTimer& DriveTimer() const { return DriveTimer_; }
    // The optical drives whose door lock was requested and not released since.
    const std::set<std::string>& lockedDrives() const { return lockedDrives_; }

private:
    void lockDoor(const std::string& drive);
    void unlockDoor(const std::string& drive);

    RemovableMedia& media_;
    QTimer DriveTimer_;
    std::set<std::string> lockedDrives_;
};

} // namespace varnel::client
