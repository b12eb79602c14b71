// The status fields of a process, from texts as /proc/<pid>/status shows them, and from a real
// process.
#include "platform/ProcessStatus.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace varnel;

namespace {

constexpr const char* Real = "Name:\tbash\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t1234\n"
                             "Uid:\t1000\t1001\t1002\t1003\nGid:\t100\t100\t100\t100\n";

} // namespace

class ProcessStatusTest : public QObject {
    Q_OBJECT

private slots:
    void readsTheFieldsOfAStatusText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("realUid");      // -1: none
        QTest::addColumn<int>("effectiveUid"); // -1: none
        QTest::addColumn<int>("umask");        // -1: none
        QTest::newRow("a real one") << QByteArray(Real) << 1000 << 1001 << 022;
        QTest::newRow("a kernel thread: no mask") << QByteArray("Name:\tkthreadd\nUid:\t0\t0\t0\t0\n") << 0 << 0 << -1;
        QTest::newRow("strict mask") << QByteArray("Umask:\t0077\n") << -1 << -1 << 077;
        QTest::newRow("blanks for tabs") << QByteArray("Uid:  5 6 7 8\nUmask: 002\n") << 5 << 6 << 02;
        QTest::newRow("empty") << QByteArray() << -1 << -1 << -1;
        QTest::newRow("only one user") << QByteArray("Uid:\t7\n") << 7 << -1 << -1;
        QTest::newRow("not numbers") << QByteArray("Uid:\tx\ty\nUmask:\t0089\n") << -1 << -1 << -1;
        QTest::newRow("mask too wide") << QByteArray("Umask:\t01777\n") << -1 << -1 << -1;
        QTest::newRow("a name that begins alike") << QByteArray("Uidx:\t9\t9\nXUmask:\t0000\n") << -1 << -1 << -1;
        QTest::newRow("negative") << QByteArray("Uid:\t-1\t-1\n") << -1 << -1 << -1;
    }
    void readsTheFieldsOfAStatusText()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, realUid);
        QFETCH(int, effectiveUid);
        QFETCH(int, umask);
        const ProcessStatus status = ProcessStatus::parse(std::string_view(text.constData(), std::size_t(text.size())));
        QCOMPARE(status.realUid ? int(*status.realUid) : -1, realUid);
        QCOMPARE(status.effectiveUid ? int(*status.effectiveUid) : -1, effectiveUid);
        QCOMPARE(status.umask ? int(*status.umask) : -1, umask);
    }

    void readsALiveProcessAndNothingOfAGoneOne()
    {
        const mode_t mask = ::umask(027);
        const std::optional<ProcessStatus> own = ProcessStatus::of(::getpid());
        ::umask(mask);
        QVERIFY(own);
        QCOMPARE(own->realUid, std::optional<uid_t>(::getuid()));
        QCOMPARE(own->effectiveUid, std::optional<uid_t>(::geteuid()));
        QCOMPARE(own->umask, std::optional<mode_t>(027));
        QVERIFY(!ProcessStatus::of(-1));
    }
};

QTEST_GUILESS_MAIN(ProcessStatusTest)
#include "ProcessStatusTest.moc"
