// What pupil PCs report to the console, on real loopback sockets against the real command server.
// The MissingApps and PcWarnings lines: a signed-in PC's report reaches the console's store (with
// its PC name, its warnings in German, codes this master does not know skipped), an empty one
// clears it, signing out forgets it; a report for another PC's ident, from a connection that never
// signed in, or with damaged names or codes changes nothing and is logged once. The master's own
// warnings: a locked PC whose agent leaves without LOGOUT is marked for the console's run (one that
// signs out is not), and a PC claimed by two addresses until it signs out.
#include "master/core/server/MasterCommandServer.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/RawClient.h"
#include "master/tests/support/Seed.h"
#include "master/tests/support/TestPorts.h"

#include "common/MissingProgramsLine.h"
#include "common/PcWarningsLine.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace varnel;
using namespace varnel::master;
using varnel::master::test::MasterFixture;
using varnel::master::test::RawClient;

namespace {

const quint16 CommandPort = varnel::master::test::portOfThisProcess(45300);
const QString IdentA = QStringLiteral("{1A1B2C3D-4E5F-4061-8273-94A5B6C7D8E1}");
const QString IdentB = QStringLiteral("{1A1B2C3D-4E5F-4061-8273-94A5B6C7D8E2}");
const QString Session = QStringLiteral("{7D3E9A21-5B8C-4F60-9E2D-A41C6B0F8357}");

std::string report(const QString& ident, const std::vector<std::string>& programs)
{
    std::string line = MissingProgramsLine::write(ident.toStdString(), programs);
    line.resize(line.size() - 2); // RawClient::sendLine adds the CR LF
    return line;
}

std::string line(const QString& ident, const std::string& codes = {})
{
    return "PcWarnings," + ident.toStdString() + codes;
}

std::string login(const QString& ident, const char* name)
{
    return ("LOGIN,\"" + QString::fromLatin1(name) + "\"," + ident + ",\"Raum 1\",\"eva\"").toStdString();
}

// The stored restrictions of a PC: only `position` set.
void storeFlags(db::Database& db, const QString& ident, int position)
{
    QString flags(22, QLatin1Char('0'));
    flags[position] = QLatin1Char('1');
    test::seed::restrictionRow(db, {Session, flags, QStringLiteral("0 "), ident + QLatin1Char(' ')});
}

// Sends `line` and returns once the server has handled it: a GetGroups after it on the same
// connection is answered only then.
void sendHandled(RawClient& client, const std::string& line)
{
    client.sendLine(line);
    client.sendLine("GetGroups");
    QVERIFY(!client.readReplyRows().isEmpty());
}

QStringList warnings;
QString warningsAbout; // the keyword of the warnings collected

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg && text.contains(warningsAbout))
        warnings << text;
}

} // namespace

class PcReportsTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        fixture = std::make_unique<MasterFixture>(nullptr);
        test::seed::client(fixture->db(), IdentA, QStringLiteral("PC01"));
        test::seed::client(fixture->db(), IdentB, QStringLiteral("PC02"));
        server = std::make_unique<MasterCommandServer>(fixture->main);
        server->listen(CommandPort, QHostAddress(QStringLiteral("127.0.0.1")));
    }
    void cleanup()
    {
        server.reset();
        fixture.reset();
    }

    void aSignedInPcReportsForItselfOnly()
    {
        MissingProgramsReports& reports = fixture->main.MissingPrograms;
        QSignalSpy changed(&reports, &MissingProgramsReports::changed);
        RawClient pc01(QStringLiteral("127.0.0.2"), CommandPort), pc02(QStringLiteral("127.0.0.3"), CommandPort),
            stranger(QStringLiteral("127.0.0.4"), CommandPort);
        QVERIFY(pc01.connected() && pc02.connected() && stranger.connected());
        pc01.sendLine(("LOGIN,\"PC01\"," + IdentA + ",\"Raum 1\",\"eva\"").toStdString());
        QVERIFY(!pc01.readReplyRows().isEmpty());
        pc02.sendLine(("LOGIN,\"PC02\"," + IdentB + ",\"Raum 1\",\"ben\"").toStdString());
        QVERIFY(!pc02.readReplyRows().isEmpty());

        sendHandled(pc01, report(IdentA, {"Gimp", "LibreOffice Calc"}));
        QCOMPARE(reports.of(IdentA), (QStringList{"Gimp", "LibreOffice Calc"}));
        QCOMPARE(reports.pcsMissing(QStringLiteral("Gimp")), QStringList{"PC01"});
        QCOMPARE(changed.count(), 1);

        warnings.clear();
        warningsAbout = QStringLiteral("MissingApps");
        const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
        const std::string tooMany = [] {
            std::string line = report(IdentA, {});
            for (std::size_t i = 0; i <= MissingProgramsLine::MaxPrograms; ++i)
                line += ",41";
            return line;
        }();
        const struct {
            RawClient* from;
            std::string line;
        } refused[] = {
            {&pc02, report(IdentA, {})},           // another PC's ident
            {&stranger, report(IdentA, {"Gimp"})}, // never signed in
            {&stranger, report(IdentA, {"Gimp"})}, // again: no second warning
            {&pc01, report(IdentA, {}) + ",4G69"},  // not hex
            {&pc01, report(IdentA, {}) + ",476"},   // odd length
            {&pc01, tooMany},
            {&pc01, "MissingApps"},                 // no ident
        };
        for (const auto& line : refused)
            sendHandled(*line.from, line.line);
        qInstallMessageHandler(previous);
        QCOMPARE(reports.of(IdentA), (QStringList{"Gimp", "LibreOffice Calc"}));
        QVERIFY(reports.of(IdentB).isEmpty());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(warnings.size(), 6);

        // An empty report clears; a sign-out forgets what the PC reported.
        sendHandled(pc01, report(IdentA, {}));
        QVERIFY(reports.of(IdentA).isEmpty());
        sendHandled(pc02, report(IdentB, {"Gimp"}));
        QCOMPARE(reports.pcsMissing(QStringLiteral("Gimp")), QStringList{"PC02"});
        pc02.close();
        QTRY_VERIFY(reports.of(IdentB).isEmpty());
        QCOMPARE(changed.count(), 4);
    }


    void aSignedInPcWarnsForItselfOnly()
    {
        PcWarningsStore& store = fixture->main.PcWarnings;
        QSignalSpy changed(&store, &PcWarningsStore::changed);
        RawClient pc01(QStringLiteral("127.0.0.2"), CommandPort), pc02(QStringLiteral("127.0.0.3"), CommandPort),
            stranger(QStringLiteral("127.0.0.4"), CommandPort);
        QVERIFY(pc01.connected() && pc02.connected() && stranger.connected());
        pc01.sendLine(login(IdentA, "PC01"));
        QVERIFY(!pc01.readReplyRows().isEmpty());
        pc02.sendLine(login(IdentB, "PC02"));
        QVERIFY(!pc02.readReplyRows().isEmpty());

        // A code this master does not know yet is skipped, the rest is taken.
        sendHandled(pc01, line(IdentA, ",FirewallUnreachable,ScreenOnFire,LessonRefused"));
        QCOMPARE(store.linesOf(IdentA),
            (QStringList{"Firewall-Dienst nicht erreichbar", "Lektion nicht angenommen: kein Platz"}));
        QCOMPARE(changed.count(), 1);

        warnings.clear();
        warningsAbout = QStringLiteral("PcWarnings");
        const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
        const struct {
            RawClient* from;
            std::string text;
        } refused[] = {
            {&pc02, line(IdentA)},                       // another PC's ident
            {&stranger, line(IdentA, ",LockIncomplete")}, // never signed in
            {&stranger, line(IdentA, ",LockIncomplete")}, // again: no second warning
            {&pc01, line(IdentA, ",\"<b>x</b>\"")},       // not a plain word
            {&pc01, "PcWarnings"},                        // no ident
        };
        for (const auto& report : refused)
            sendHandled(*report.from, report.text);
        qInstallMessageHandler(previous);
        QCOMPARE(store.linesOf(IdentA).size(), 2);
        QVERIFY(store.linesOf(IdentB).isEmpty());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(warnings.size(), 4);

        // An empty line clears; a sign-out forgets what the PC reported.
        sendHandled(pc01, line(IdentA));
        QVERIFY(store.linesOf(IdentA).isEmpty());
        sendHandled(pc02, line(IdentB, ",LockIncomplete"));
        QCOMPARE(store.linesOf(IdentB), QStringList{"Sperre nicht vollständig wirksam"});
        pc02.close();
        QTRY_VERIFY(store.linesOf(IdentB).isEmpty());
        QCOMPARE(changed.count(), 4);
    }

    // The agent of a locked PC that leaves without LOGOUT (killed, crashed, its X connection
    // closed): the PC's row says so, counted over the console's run, also after it came back.
    void aLockedPcWhoseAgentEndsIsMarkedForTheRun()
    {
        PcWarningsStore& store = fixture->main.PcWarnings;
        storeFlags(fixture->db(), IdentA, 18); // lock screen
        storeFlags(fixture->db(), IdentB, 19); // only the Internet, which the firewall service holds
        for (int round = 1; round <= 2; ++round) {
            RawClient pc01(QStringLiteral("127.0.0.2"), CommandPort), pc02(QStringLiteral("127.0.0.3"), CommandPort);
            pc01.sendLine(login(IdentA, "PC01"));
            QVERIFY(!pc01.readReplyRows().isEmpty());
            pc02.sendLine(login(IdentB, "PC02"));
            QVERIFY(!pc02.readReplyRows().isEmpty());
            pc01.close();
            pc02.close();
            const QString expected = QStringLiteral("Agent beendet, während der PC gesperrt war (%1 Mal, zuletzt ").arg(round);
            QTRY_VERIFY(store.linesOf(IdentA).size() == 1 && store.linesOf(IdentA).front().startsWith(expected));
        }
        QVERIFY(store.linesOf(IdentB).isEmpty());

        // Signing out first is leaving, not fighting the lock. The LOGOUT signs the address out,
        // and so does the end of its connection once the server has handled it.
        QSignalSpy signedOut(&fixture->main.Events, &MasterEvents::addressSignedOut);
        RawClient pc01(QStringLiteral("127.0.0.2"), CommandPort);
        pc01.sendLine(login(IdentA, "PC01"));
        QVERIFY(!pc01.readReplyRows().isEmpty());
        sendHandled(pc01, "LOGOUT");
        QCOMPARE(signedOut.count(), 1);
        pc01.close();
        QTRY_COMPARE(signedOut.count(), 2);
        QVERIFY(store.linesOf(IdentA).front().contains(QStringLiteral("(2 Mal")));
    }

    // The command server's warning of a PC ident claimed from a second address (a LOGIN in its
    // name while it is signed in), kept until the PC signs out.
    void aPcClaimedByTwoAddressesShowsBoth()
    {
        PcWarningsStore& store = fixture->main.PcWarnings;
        QSignalSpy changed(&store, &PcWarningsStore::changed);
        RawClient pc01(QStringLiteral("127.0.0.2"), CommandPort);
        pc01.sendLine(login(IdentA, "PC01"));
        QVERIFY(!pc01.readReplyRows().isEmpty());
        for (int attempt = 1; attempt <= 2; ++attempt) {
            RawClient other(QStringLiteral("127.0.0.9"), CommandPort);
            other.sendLine(login(IdentA, "PC01"));
            QVERIFY(!other.readReplyRows().isEmpty()); // refused
        }
        QCOMPARE(store.linesOf(IdentA), QStringList{"Von zwei Adressen beansprucht: 127.0.0.2, 127.0.0.9"});
        QCOMPARE(changed.count(), 1);
        pc01.close();
        QTRY_VERIFY(store.linesOf(IdentA).isEmpty());
    }

    // What the agent and the session service report about the screen: a PC whose agent cannot
    // reach its display, and one whose last session was ended for killing the agent.
    void theScreensWarningsReadInGerman()
    {
        RawClient pc01(QStringLiteral("127.0.0.2"), CommandPort);
        pc01.sendLine(login(IdentA, "PC01"));
        QVERIFY(!pc01.readReplyRows().isEmpty());
        sendHandled(pc01, line(IdentA, ",NoDisplay,SessionEnded"));
        QCOMPARE(fixture->main.PcWarnings.linesOf(IdentA),
            (QStringList{"Bildschirm kann nicht gesperrt werden: der Agent erreicht die Anzeige nicht",
                "Sitzung beendet, weil der Agent im gesperrten Zustand dreimal in zehn Sekunden beendet wurde"}));
    }

private:
    std::unique_ptr<MasterFixture> fixture;
    std::unique_ptr<MasterCommandServer> server;
};

QTEST_GUILESS_MAIN(PcReportsTest)
#include "PcReportsTest.moc"
