// The speed bar's logic without its window, on SQLite and on PostgreSQL: fake pupil PCs on
// 127.0.0.145 and up receive the profiles through the real outgoing command queue and the
// screenshot requests through the bar's own; the session table shows what was stored.
#include "FakePupilPc.h"
#include "TestDatabases.h"

#include "master/core/TMainObject.h"
#include "master/core/db/SessionRestrictions.h"
#include "master/core/screens/TSpeedBarLogic.h"
#include "master/tests/support/BlackHole.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/PupilProfiles.h"
#include "master/tests/support/RefusedInserts.h"
#include "master/tests/support/Seed.h"
#include "master/tests/support/TestPorts.h"
#include "platform/JpegCodec.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace varnel;
using namespace varnel::master;
using test::FakePupil;
using test::Pc;
using test::profilesAt;

namespace {

// This program's ports: 37000 to 37499, picked by the process id.
const int BasePort = 37000 + int(test::portOfThisProcess(0) % 50) * 10;
const quint16 CommandPort = quint16(BasePort + 1);
const quint16 RestrictionPort = quint16(BasePort + 5);
const QString Session = QStringLiteral("{7D3E9A21-5B8C-4F60-9E2D-A41C6B0F8357}");
const QString OtherTeacher = QStringLiteral("{00000000-0000-0000-0000-00000000AAAA}");
const QString Profile7a = QStringLiteral("{22222222-0000-0000-0000-000000000001}");
const QString ProfilePublic = QStringLiteral("{22222222-0000-0000-0000-000000000002}");
const QString ProfilePrivate = QStringLiteral("{22222222-0000-0000-0000-000000000003}");

// "Klasse 7a": PC01 and PC02 signed in and listening, PC03 not signed in, PC04 signed in but
// switched off (its SYNs vanish).
const Pc PcA{QStringLiteral("{C0000000-0000-0000-0000-000000000001}"), QStringLiteral("PC01"), QStringLiteral("127.0.0.145")};
const Pc PcB{QStringLiteral("{C0000000-0000-0000-0000-000000000002}"), QStringLiteral("PC02"), QStringLiteral("127.0.0.146")};
const Pc PcC{QStringLiteral("{C0000000-0000-0000-0000-000000000003}"), QStringLiteral("PC03"), QStringLiteral("127.0.0.147")};
const Pc PcD{QStringLiteral("{C0000000-0000-0000-0000-000000000004}"), QStringLiteral("PC04"), QStringLiteral("127.0.0.148")};
// Named like PC01, in another room and profile.
const Pc Namesake{QStringLiteral("{C0000000-0000-0000-0000-000000000009}"), QStringLiteral("PC01"), QStringLiteral("127.0.0.149")};

QString flagsAt(std::initializer_list<int> positions, std::size_t length = SpeedBarFlagsLength)
{
    RestrictionFlags flags = RestrictionFlags::allOff(length);
    for (int position : positions)
        flags.set(std::size_t(position), true);
    return QString::fromStdString(flags.text());
}

QByteArray picture()
{
    Bitmap bitmap(640, 480);
    std::fill(bitmap.pixels.begin(), bitmap.pixels.end(), std::uint8_t(0x80));
    const std::string jpeg = JpegCodec::encode(bitmap, 60);
    return QByteArray(jpeg.data(), qsizetype(jpeg.size()));
}

} // namespace

class SpeedBarTest : public test::BothEnginesTest {
    Q_OBJECT

    QString engine;
    std::unique_ptr<test::MasterFixture> fixture;
    std::unique_ptr<TSpeedBarLogic> bar;

    void addPc(const Pc& pc, const QString& profile, bool signedIn, const QString& room = QStringLiteral("Raum 1"))
    {
        test::seed::client(fixture->db(), pc.ident, pc.sign, room);
        test::seed::member(fixture->db(), profile, pc.ident);
        if (signedIn)
            test::seed::signedIn(fixture->db(),
                {.clientIdent = pc.ident, .room = room, .clientSign = pc.sign, .address = pc.address});
    }
    QString storedFlags(const Pc& pc)
    {
        return fixture->db()
            .scalar(QStringLiteral("SELECT SHP_RESTRICTIONS FROM DADUVIVUVARU WHERE SHP_USERID = ?"), {pc.ident})
            .toString();
    }
    bool waitSent(net::CommandQueue& queue, int timeoutMs = 30000)
    {
        if (queue.pending() == 0)
            return true;
        QSignalSpy drained(&queue, &net::CommandQueue::drained);
        return drained.wait(timeoutMs);
    }
    void chooseProfile(const QString& name)
    {
        for (std::size_t i = 0; i < bar->profiles().size(); ++i)
            if (bar->profiles()[i].name == name)
                bar->chooseProfile(int(i));
    }
    void writeQuickButtons(const QByteArray& text)
    {
        QFile file(bar->quickButtonsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private slots:

    void init()
    {
        QFETCH_GLOBAL(QString, engine);
        this->engine = engine;
        fixture = std::make_unique<test::MasterFixture>(engines.scratchFor(engine));
        TMainObject& main = fixture->main;
        main.SignedInUser.USR_IDENT = Session;
        main.BasePort = BasePort;
        main.ResetOnClose = true;
        main.RestoreOnStart = false;
        main.DelByStudent = true;
        main.ImageRep = 0;
        test::seed::profile(fixture->db(), Profile7a, QStringLiteral("Klasse 7a"), Session);
        test::seed::profile(fixture->db(), ProfilePublic, QStringLiteral("Alle Räume"), OtherTeacher, true);
        test::seed::profile(fixture->db(), ProfilePrivate, QStringLiteral("Fremd"), OtherTeacher);
        addPc(PcA, Profile7a, true);
        addPc(PcB, Profile7a, true);
        addPc(PcC, Profile7a, false);
        addPc(PcD, Profile7a, true);
        bar = std::make_unique<TSpeedBarLogic>(main);
    }
    void cleanup()
    {
        bar.reset();
        fixture.reset();
    }

    // Shown: the teacher's own and the public profiles (never another teacher's private one),
    // the first chosen, collapsed, and the quick buttons as "VarnelButtons.INI" has them.
    void shownListsTheConsolesProfilesAndReadsTheQuickButtons()
    {
        writeQuickButtons("[F2]\r\nCaption=F2\r\nHint=Tastatur aus\r\nRestrict=00000000000000000100000\r\n");
        bar->shown();
        QStringList names;
        for (const db::ProfileRow& profile : bar->profiles())
            names << profile.name;
        QCOMPARE(names, (QStringList{"Alle Räume", "Klasse 7a"}));
        QCOMPARE(bar->currentProfile(), 0);
        QVERIFY(!bar->isTall() && !bar->isExpanded());
        QCOMPARE(bar->statusText(), TSpeedBarLogic::NoRestrictionsText);
        QCOMPARE(bar->quickButtons()[1].Hint, QStringLiteral("Tastatur aus"));
        QCOMPARE(QString::fromStdString(bar->quickButtons()[1].Restrict.text()), QStringLiteral("00000000000000000100000"));
        QCOMPARE(QString::fromStdString(bar->quickButtons()[0].Restrict.text()), QString(25, QLatin1Char('0')));
    }

    // A quick button sets items 0 to 19 only and applies them to every PC of the profile: rows
    // for all, a 25-character profile of eight rows for the signed-in ones, a switched-off PC
    // holding nobody up, and shutdown sent once but never stored nor left ticked.
    void quickButtonReachesEveryPcOfTheProfile()
    {
        FakePupil a(PcA.address, RestrictionPort), b(PcB.address, RestrictionPort), c(PcC.address, RestrictionPort);
        test::BlackHole d(PcD.address.toStdString(), RestrictionPort);
        QVERIFY(a.isListening() && b.isListening() && c.isListening() && d.isReady());
        // Positions 0 (Alt-Tab), 16 (shutdown), 19 (Internet), 20 and 21 (beyond the bar's items).
        writeQuickButtons("[F1]\r\nCaption=F1\r\nHint=Prüfung\r\nRestrict=" + flagsAt({0, 16, 19, 20, 21}, 22).toLatin1() + "\r\n");
        bar->shown();
        chooseProfile(QStringLiteral("Klasse 7a"));

        bar->QuickButtonClick(0);
        QCOMPARE(bar->statusText(), QStringLiteral("Aktiv: Prüfung"));
        QVERIFY(!bar->checks()[TSpeedBarLogic::ShutdownItem]);
        // PC01 and PC02 are served while the switched-off PC04 still waits for its connect
        // time-out, which then ends the apply.
        QTRY_VERIFY_WITH_TIMEOUT(a.closedConnections() == 1 && b.closedConnections() == 1, 30000);
        QCOMPARE(fixture->main.IPClient.pending(), 1);
        QVERIFY(waitSent(fixture->main.IPClient));
        QCOMPARE(profilesAt(a).size(), std::size_t(1));
        QCOMPARE(profilesAt(b).size(), std::size_t(1));
        QVERIFY(c.connections().empty()); // not signed in: rows, no profile

        for (const FakePupil* pupil : {&a, &b}) {
            const TreeList profile = profilesAt(*pupil).at(0);
            QCOMPARE(profile.rows.size(), std::size_t(8));
            QCOMPARE(profile.rows[0].values, std::vector<std::string>{"Restrict"});
            QCOMPARE(profile.text(1), std::string("Client"));
            QCOMPARE(QString::fromStdString(profile.text(3)), flagsAt({0, 16, 19}));
            QCOMPARE(profile.text(4), std::string("1"));
            QCOMPARE(profile.text(5), std::string("0"));
            QCOMPARE(profile.text(6), std::string("1"));
            QCOMPARE(profile.text(7), std::string("1"));
        }
        QCOMPARE(QString::fromStdString(profilesAt(a).at(0).text(2)), PcA.ident);
        QCOMPARE(QString::fromStdString(profilesAt(b).at(0).text(2)), PcB.ident);
        for (const Pc* pc : {&PcA, &PcB, &PcC, &PcD})
            QCOMPARE(storedFlags(*pc), flagsAt({0, 19}));
        QVERIFY(fixture->prompt.errors.isEmpty());

        // The next apply does not shut the PCs down again.
        bar->ApplyIndividual();
        QCOMPARE(bar->statusText(), TSpeedBarLogic::IndividualText);
        QTRY_VERIFY_WITH_TIMEOUT(profilesAt(a).size() == 2, 30000);
        QCOMPARE(QString::fromStdString(profilesAt(a).at(1).text(3)), flagsAt({0, 19}));
        QVERIFY(waitSent(fixture->main.IPClient));
    }

    // The profile's start menu stored by the classroom console for a PC of the profile: the bar
    // names it rather than saying nothing is restricted; a profile without restrictions says so.
    void statusShowsWhatIsInForceOnTheProfilesPcs()
    {
        RestrictionFlags flags = RestrictionFlags::allOff();
        flags.set(Restriction::ReplaceStartMenu, true);
        flags.set(Restriction::Shutdown, true); // a one-shot, never in force
        db::SessionRestrictions(fixture->db())
            .Replace(db::SessionRestrictionRow::fromConsole(Session, flags, Profile7a, PcB.ident, {}), {});
        bar->shown();
        QCOMPARE(bar->profiles()[std::size_t(bar->currentProfile())].name, QStringLiteral("Alle Räume"));
        QCOMPARE(bar->statusText(), TSpeedBarLogic::NoRestrictionsText);
        chooseProfile(QStringLiteral("Klasse 7a"));
        QCOMPARE(bar->statusText(), QStringLiteral("Aktiv: Startmenü ersetzen"));
    }

    void clearingSendsTwentyFiveZeros()
    {
        FakePupil a(PcA.address, RestrictionPort), b(PcB.address, RestrictionPort);
        bar->shown();
        chooseProfile(QStringLiteral("Klasse 7a"));
        bar->setChecked(3, true);
        bar->ClearRestrictions();
        QCOMPARE(bar->statusText(), TSpeedBarLogic::NoRestrictionsText);
        QTRY_VERIFY_WITH_TIMEOUT(profilesAt(a).size() == 1 && profilesAt(b).size() == 1, 30000);
        QCOMPARE(QString::fromStdString(profilesAt(a).at(0).text(3)), QString(25, QLatin1Char('0')));
        for (const Pc* pc : {&PcA, &PcB, &PcC, &PcD})
            QCOMPARE(storedFlags(*pc), QString(25, QLatin1Char('0')));
        QVERIFY(waitSent(fixture->main.IPClient));
    }

    // A PC whose row cannot be stored keeps its old one, still gets its profile, and the teacher
    // hears of it once, after every other PC had its turn.
    void failedInsertKeepsThatPcsRows()
    {
        FakePupil a(PcA.address, RestrictionPort), b(PcB.address, RestrictionPort);
        test::seed::restrictionRow(fixture->db(), {Session, flagsAt({1}), Profile7a, PcA.ident});
        test::refuseInserts(fixture->db(), QStringLiteral("DADUVIVUVARU"), QStringLiteral("SHP_USERID"), PcA.ident);
        bar->shown();
        chooseProfile(QStringLiteral("Klasse 7a"));
        bar->setChecked(18, true); // "Bildschirm sperren": position 18
        bar->ApplyIndividual();
        QCOMPARE(storedFlags(PcA), flagsAt({1}));
        for (const Pc* pc : {&PcB, &PcC, &PcD})
            QCOMPARE(storedFlags(*pc), flagsAt({18}));
        QCOMPARE(fixture->prompt.errors.size(), 1);
        QVERIFY(fixture->prompt.errors[0].contains(QStringLiteral("PC01")));
        QVERIFY(fixture->prompt.errors[0].contains(QStringLiteral("Zeile abgelehnt")));
        QTRY_VERIFY_WITH_TIMEOUT(profilesAt(a).size() == 1, 30000);
        QCOMPARE(QString::fromStdString(profilesAt(a).at(0).text(3)), flagsAt({18}));
        QVERIFY(waitSent(fixture->main.IPClient));
    }

    // Two in a row at x 5 and 125, rows 110 apart, in PC-name order, tagged in placing order.
    void thumbnailsStandTwoInARow()
    {
        const Pc pcE{QStringLiteral("{C0000000-0000-0000-0000-000000000005}"), QStringLiteral("PC05"), QString()};
        addPc(pcE, Profile7a, false, QStringLiteral("Raum 2"));
        bar->shown();
        chooseProfile(QStringLiteral("Klasse 7a"));
        const auto& thumbnails = bar->thumbnails();
        QCOMPARE(thumbnails.size(), std::size_t(5));
        const int places[5][2] = {{5, 5}, {125, 5}, {5, 115}, {125, 115}, {5, 225}};
        for (std::size_t i = 0; i < thumbnails.size(); ++i) {
            QCOMPARE(thumbnails[i].tag, int(i) + 1);
            QCOMPARE(thumbnails[i].x, places[i][0]);
            QCOMPARE(thumbnails[i].y, places[i][1]);
        }
        QCOMPARE(thumbnails[0].ClientSign, QStringLiteral("PC01"));
        QCOMPARE(thumbnails[4].ClientSign, QStringLiteral("PC05"));
        QCOMPARE(thumbnails[4].RoomSign, QStringLiteral("Raum 2"));
        bar->hidden();
        QVERIFY(bar->thumbnails().empty());
    }

    // The timer asks the PC of each thumbnail by its client ident, so a PC of the same name in
    // another room is never asked; its picture lands in no thumbnail. A PC that stops answering
    // shows the empty picture; one that signs out too.
    void screensGoToTheRightOneOfTwoSameNamedPcs()
    {
        // The namesake signed in first, so a look-up by name alone would find it.
        fixture->db().execute(QStringLiteral("DELETE FROM CONNECTED"));
        addPc(Namesake, ProfilePrivate, true, QStringLiteral("Raum 9"));
        test::seed::signedIn(fixture->db(), {.clientIdent = PcA.ident, .room = QStringLiteral("Raum 1"),
            .clientSign = PcA.sign, .address = PcA.address});
        test::seed::signedIn(fixture->db(), {.clientIdent = PcB.ident, .room = QStringLiteral("Raum 1"),
            .clientSign = PcB.sign, .address = PcB.address});
        test::FakePupilPc namesake(Namesake.address, CommandPort), a(PcA.address, CommandPort);
        QVERIFY(namesake.listening() && a.listening());
        fixture->main.ImageRep = 1;
        fixture->main.Compress = 40;
        bar->shown();
        chooseProfile(QStringLiteral("Klasse 7a"));
        bar->ToggleScreens();
        QVERIFY(bar->isTall() && bar->isExpanded());
        QVERIFY(fixture->main.ScreenshotIntake);
        QCOMPARE(bar->timer().interval(), 1000);
        QVERIFY(bar->timer().isActive());

        QTRY_VERIFY_WITH_TIMEOUT(!a.lines.empty(), 30000);
        QCOMPARE(a.lines[0], std::string("GiveScreen,40"));
        QTRY_VERIFY_WITH_TIMEOUT(a.lines.size() >= 2, 30000); // the timer's tick
        QVERIFY(namesake.lines.empty());
        QCOMPARE(bar->thumbnails()[0].IP, PcA.address);

        QSignalSpy changed(bar.get(), &TSpeedBarLogic::thumbnailChanged);
        bar->ReceiveScreen(picture(), Namesake.address);
        QCOMPARE(changed.size(), 0);
        bar->ReceiveScreen(picture(), PcA.address);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toInt(), 0);
        QVERIFY(!bar->thumbnails()[0].picture.isNull());
        QVERIFY(bar->thumbnails()[0].picture.width <= 2 * TSpeedBarLogic::PanelWidth);

        // PC02 signed in but not listening: its request fails, it shows the empty picture.
        QVERIFY(bar->thumbnails()[1].picture.isNull());
        bar->ReceiveScreen(picture(), PcB.address);
        QVERIFY(!bar->thumbnails()[1].picture.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(bar->thumbnails()[1].picture.isNull(), 30000);

        emit fixture->main.Events.addressSignedOut(PcA.address);
        QVERIFY(bar->thumbnails()[0].picture.isNull());
        bar->hidden();
        QVERIFY(!bar->timer().isActive());
    }

    // After the program lost the focus, the first press only collapses the bar, the second shows
    // the thumbnails again.
    void focusLossCollapsesButKeepsTheExpandedSwitch()
    {
        bar->shown();
        chooseProfile(QStringLiteral("Klasse 7a"));
        fixture->main.ImageRep = 30;
        bar->ToggleScreens();
        QVERIFY(bar->isTall() && bar->isExpanded() && bar->timer().isActive());
        QSignalSpy raise(bar.get(), &TSpeedBarLogic::raiseRequested);
        bar->focusLost();
        QVERIFY(!bar->isTall());
        QVERIFY(bar->isExpanded());
        QVERIFY(!fixture->main.ScreenshotIntake);
        QVERIFY(!bar->timer().isActive());
        QCOMPARE(raise.size(), 1);
        bar->ToggleScreens();
        QVERIFY(!bar->isTall() && !bar->isExpanded());
        bar->ToggleScreens();
        QVERIFY(bar->isTall() && bar->isExpanded() && fixture->main.ScreenshotIntake);
        bar->ReturnToNormalView();
        QVERIFY(!fixture->main.ScreenshotIntake);
    }
};

QTEST_MAIN(SpeedBarTest)
#include "SpeedBarTest.moc"
