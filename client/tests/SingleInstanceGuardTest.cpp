// One agent per program folder: a second start is refused and hands its command line over.
#include "client/core/SingleInstanceGuard.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace varnel;
using namespace varnel::client;

class SingleInstanceGuardTest : public QObject {
    Q_OBJECT
private slots:
    void secondStartHandsOverAndIsRefused();
    void releasedGuardCanBeClaimedAgain();
};

void SingleInstanceGuardTest::secondStartHandsOverAndIsRefused()
{
    QTemporaryDir folder;
    QTemporaryDir otherFolder;
    SingleInstanceGuard first(folder.path());
    SingleInstanceGuard second(folder.path());
    SingleInstanceGuard elsewhere(otherFolder.path());
    QVERIFY(first.claim());
    QVERIFY(!second.claim());
    QVERIFY(elsewhere.claim()); // another program folder is another agent

    QSignalSpy handedOver(&first, &SingleInstanceGuard::secondStart);
    bool done = false;
    second.notifyRunningInstance({"VarnelClient", "--home", folder.path()}, [&done] { done = true; });
    QTRY_COMPARE(handedOver.count(), 1);
    QCOMPARE(handedOver.first().first().toStringList(), (QStringList{"VarnelClient", "--home", folder.path()}));
    QTRY_VERIFY(done);
}

void SingleInstanceGuardTest::releasedGuardCanBeClaimedAgain()
{
    QTemporaryDir folder;
    bool done = false;
    {
        SingleInstanceGuard first(folder.path());
        QVERIFY(first.claim());
    }
    SingleInstanceGuard next(folder.path());
    QVERIFY(next.claim());
    // With nobody listening any more the hand-over ends without hanging.
    SingleInstanceGuard late(folder.path());
    next.release();
    late.notifyRunningInstance({"x"}, [&done] { done = true; });
    QTRY_VERIFY(done);
}

QTEST_GUILESS_MAIN(SingleInstanceGuardTest)
#include "SingleInstanceGuardTest.moc"
