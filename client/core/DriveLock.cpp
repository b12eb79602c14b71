#include "client/core/DriveLock.h"

#include "client/core/ClientLogging.h"
#include "platform/RemovableMedia.h"

#include <vector>

namespace varnel::client {

namespace {

// A drive without a medium or without the ability fails; that is no news worth a message.
void quietly(const Result& result)
{
    if (!result)
        qCDebug(clientLog) << "removable-media lock:" << result.error().c_str();
}

} // namespace

DriveLock::DriveLock(RemovableMedia& media, int relockIntervalMs, QObject* parent)
    : QObject(parent)
    , media_(media)
{
    DriveTimer_.setInterval(relockIntervalMs);
    connect(&DriveTimer_, &QTimer::timeout, this, [this] { LockDrives(false); });
}

void DriveLock::SetDriveLock(bool unlock)
{
    if (unlock) {
        DriveTimer_.stop();
        LockDrives(true);
        quietly(media_.setMountsRefused(false));
        return;
    }
    quietly(media_.setMountsRefused(true));
    LockDrives(false);
    DriveTimer_.start();
}

void DriveLock::LockDrives(bool unlock)
{
    std::vector<Drive> drives;
    const Result listed = media_.drives(drives);
    quietly(listed);
    if (!listed)
        return;
    for (const Drive& drive : drives) {
        if (drive.holdsSystem)
            continue;
        switch (drive.kind) {
        case DriveKind::Optical:
            if (unlock)
                unlockDoor(drive.name);
            else
                lockDoor(drive.name);
            break;
        case DriveKind::Removable:
            if (!unlock)
                quietly(media_.eject(drive.name));
            break;
        case DriveKind::Fixed:
        case DriveKind::Other:
            break;
        }
    }
}

void DriveLock::lockDoor(const std::string& drive)
{
    // A door locked once stays locked until it is released; the re-lock leaves it alone.
    if (!lockedDrives_.insert(drive).second)
        return;
    quietly(media_.setDoorLocked(drive, true));
}

void DriveLock::unlockDoor(const std::string& drive)
{
    lockedDrives_.erase(drive);
    quietly(media_.setDoorLocked(drive, false));
}

} // namespace varnel::client
