// The removable-media lock's requests, drive kind by drive kind, on a PC of recorded drives: what
// locking, the 30 s re-lock and unlocking ask of each, and that the system's disk is never asked.
#include "client/core/DriveLock.h"
#include "platform/testing/RecordingRemovableMedia.h"

#include <QTest>

using namespace varnel;
using namespace varnel::client;
using varnel::testing::RecordingRemovableMedia;
using Requests = std::vector<std::string>;

namespace {

// A PC with one drive of each kind, and an optical and a removable drive that hold the system.
RecordingRemovableMedia classroomPc()
{
    RecordingRemovableMedia media;
    media.present = {
        {"loop0", DriveKind::Other, false},     {"mmcblk0", DriveKind::Removable, false},
        {"nvme0n1", DriveKind::Fixed, true},    {"sda", DriveKind::Fixed, false},
        {"sdb", DriveKind::Removable, false},   {"sdc", DriveKind::Removable, true},
        {"sr0", DriveKind::Optical, false},     {"sr1", DriveKind::Optical, true},
    };
    return media;
}

} // namespace

class DriveLockTest : public QObject {
    Q_OBJECT

private slots:
    void lockingLocksDoorsEjectsRemovableMediaAndRefusesMounts()
    {
        RecordingRemovableMedia media = classroomPc();
        DriveLock lock(media);
        lock.SetDriveLock(false);
        QCOMPARE(media.requests, (Requests{"refuse mounts", "eject mmcblk0", "eject sdb", "lock sr0"}));
        QVERIFY(lock.DriveTimer().isActive());
        QCOMPARE(lock.DriveTimer().interval(), 30000);
        QCOMPARE(lock.lockedDrives(), (std::set<std::string>{"sr0"}));
    }

    void theRelockEjectsAgainButLocksEachDoorOnce()
    {
        RecordingRemovableMedia media = classroomPc();
        DriveLock lock(media, 20);
        lock.SetDriveLock(false);
        media.requests.clear();
        // A stick put in while the lock is on, and a second disc drive, are caught at the next tick.
        media.present.push_back({"sdd", DriveKind::Removable, false});
        media.present.push_back({"sr2", DriveKind::Optical, false});
        QTRY_VERIFY(media.requests.size() >= 4);
        QCOMPARE(Requests(media.requests.begin(), media.requests.begin() + 4),
                 (Requests{"eject mmcblk0", "eject sdb", "eject sdd", "lock sr2"}));
        const std::size_t firstTick = media.requests.size();
        QTRY_VERIFY(media.requests.size() > firstTick);
        QCOMPARE(media.requests[firstTick], std::string("eject mmcblk0"));
        for (const std::string& request : media.requests)
            QVERIFY2(request.rfind("lock ", 0) != 0 || request == "lock sr2", request.c_str());
    }

    void unlockingReleasesEveryDoorAndAllowsMounts()
    {
        RecordingRemovableMedia media = classroomPc();
        DriveLock lock(media);
        lock.SetDriveLock(false);
        media.requests.clear();
        lock.SetDriveLock(true);
        // Also a door that was never locked is released: the request costs nothing.
        media.present.push_back({"sr2", DriveKind::Optical, false});
        lock.SetDriveLock(true);
        QCOMPARE(media.requests, (Requests{"unlock sr0", "allow mounts", "unlock sr0", "unlock sr2", "allow mounts"}));
        QVERIFY(!lock.DriveTimer().isActive());
        QVERIFY(lock.lockedDrives().empty());
        // After the release the door is locked again at the next lock.
        media.requests.clear();
        lock.LockDrives(false);
        QCOMPARE(media.requests, (Requests{"eject mmcblk0", "eject sdb", "lock sr0", "lock sr2"}));
    }

    void drivesThatCannotBeListedAreLeftAlone()
    {
        RecordingRemovableMedia media = classroomPc();
        media.failListing = true;
        DriveLock lock(media);
        lock.SetDriveLock(false);
        lock.SetDriveLock(true);
        QCOMPARE(media.requests, (Requests{"refuse mounts", "allow mounts"}));
    }
};

QTEST_GUILESS_MAIN(DriveLockTest)
#include "DriveLockTest.moc"
