// The MissingApps line on real loopback sockets against the real command server: a signed-in PC's
// report reaches the console's store and its PC name, an empty one clears it, signing out forgets
// it; a report for another PC's ident, from a connection that never signed in, or with damaged
// names changes nothing and is logged once.
#include "master/core/server/MasterCommandServer.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/RawClient.h"
#include "master/tests/support/Seed.h"
#include "master/tests/support/TestPorts.h"

#include "common/MissingProgramsLine.h"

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

std::string report(const QString& ident, const std::vector<std::string>& programs)
{
    std::string line = MissingProgramsLine::write(ident.toStdString(), programs);
    line.resize(line.size() - 2); // RawClient::sendLine adds the CR LF
    return line;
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

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg && text.contains(QStringLiteral("MissingApps")))
        warnings << text;
}

} // namespace

class MissingProgramsTest : public QObject {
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

private:
    std::unique_ptr<MasterFixture> fixture;
    std::unique_ptr<MasterCommandServer> server;
};

QTEST_GUILESS_MAIN(MissingProgramsTest)
#include "MissingProgramsTest.moc"
