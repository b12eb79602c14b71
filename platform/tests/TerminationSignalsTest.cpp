#include "platform/TerminationSignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

using varnel::TerminationSignals;

class TerminationSignalsTest : public QObject {
    Q_OBJECT

private slots:
    void signalsArriveOnTheEventLoopInOrder()
    {
        TerminationSignals watcher;
        QSignalSpy spy(&watcher, &TerminationSignals::terminationRequested);
        std::raise(SIGTERM);
        std::raise(SIGHUP);
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).first().toInt(), SIGTERM);
        QCOMPARE(spy.at(1).first().toInt(), SIGHUP);
    }

    void aSecondWatcherIsRefusedAndTheFirstCanBeMadeAgain()
    {
        {
            TerminationSignals first;
            QVERIFY_THROWS_EXCEPTION(std::logic_error, TerminationSignals());
        }
        TerminationSignals again;
        QSignalSpy spy(&again, &TerminationSignals::terminationRequested);
        std::raise(SIGINT);
        QTRY_COMPARE(spy.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TerminationSignalsTest)
#include "TerminationSignalsTest.moc"
