// The restriction profile editor, its client assignment and its program choice without windows,
// on SQLite and on PostgreSQL. Program trees reach the master the real way: a fake pupil PC on
// 127.0.0.191 answers the program-tree request through the stream intake with a container made
// by the container writer, and the master stores it as "<room>.prg" and in PRGTREE.
#include "master/core/admin/TAppChoiceLogic.h"
#include "master/core/admin/TGroupUsersLogic.h"
#include "master/core/admin/TRouleDlgLogic.h"
#include "master/core/console/ConsoleCommands.h"
#include "master/core/console/TActiveConnectLogic.h"
#include "master/core/db/Rooms.h"
#include "master/core/db/DataAccess.h"
#include "master/core/db/ProgramTrees.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/ProgramTreeDelivery.h"
#include "master/tests/support/PupilProfiles.h"
#include "master/tests/support/RefusedInserts.h"
#include "master/tests/support/Seed.h"
#include "master/tests/support/TestPorts.h"
#include "master/ui/admin/QtIconConverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace varnel;
using namespace varnel::master;
using varnel::master::test::MasterFixture;
using varnel::master::test::programTreeContainer;

namespace {

// This program's ports: 42000 to 42509, picked by the process id.
const int BasePort = 42000 + int(test::portOfThisProcess(0) % 50) * 10;
const QString MasterAddress = QStringLiteral("127.0.0.190");
const QString PupilAddress = QStringLiteral("127.0.0.191");
const QString Teacher = QStringLiteral("{7D3E9A21-5B8C-4F60-9E2D-A41C6B0F8357}");
const QString OtherTeacher = QStringLiteral("{00000000-0000-0000-0000-00000000AAAA}");
const QString Profile7a = QStringLiteral("{22222222-0000-0000-0000-000000000001}");
const QString ProfilePhysics = QStringLiteral("{22222222-0000-0000-0000-000000000002}");
const QString ProfileForeign = QStringLiteral("{22222222-0000-0000-0000-000000000003}");
const QString PcA = QStringLiteral("{A2000000-0000-0000-0000-000000000001}");
const QString PcB = QStringLiteral("{A2000000-0000-0000-0000-000000000002}");
const QString PcC = QStringLiteral("{A2000000-0000-0000-0000-000000000003}");

// The record the program choice opens with: the profile "Klasse 7a" of `room`.
db::TRoule profileOfRoom(const QString& room)
{
    db::TRoule record;
    record.ROL_IDENT = Profile7a;
    record.ROL_INDEX_GROUP = room;
    record.ROL_SIGN1 = QStringLiteral("Klasse 7a");
    return record;
}

} // namespace

class ProfileEditorTest : public test::BothEnginesTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { fixture.reset(); }

    void roomBoxListsEveryRoomTheConsoleKnows();
    void firstProfileOnAFreshConsoleUsesTheQuickButtons();
    void saveCheck_data();
    void saveCheck();
    void addButtonsWaitForAStoredProfile();
    void failedAlterKeepsTheEditsAndTheDialog();
    void consoleOpensTheEditorAndShowsTheStoredProfile();
    void clientGridAndRemovals();
    void clientAssignmentStoresTheTickedPcs();
    void emptyClientListDeletesTheProfilesPcs();
    void failedClientInsertKeepsTheOldPcs();
    void programChoiceShowsTheRoomsTreeWithTicks();
    void programChoiceStoresIcoIconsAndLinks();
    void refusedRoomNameIsAFileErrorWithAnEmptyTree();
    void badImageIndexOrFailedInsertKeepsTheOldPrograms();

private:
    // The pupil PC at 127.0.0.191 answers the program-tree request for `room` with `block`.
    void deliverProgramTree(const QString& room, const QByteArray& block);
    void refuseInserts(const QString& table, const QString& column, const QString& value);
    // A room's tree row as the master stores it (the tree's bytes do not matter here).
    void storeRoom(const QString& room) { db::ProgramTrees(fixture->db()).replace(room, "tree", Teacher); }
    void addProfile(const QString& ident, const QString& name, const QString& owner, const QString& room,
        bool othersMayChange = false);
    QString column(const QString& sql, const QString& ident);

    std::unique_ptr<MasterFixture> fixture;
    QtIconConverter converter;
};

void ProfileEditorTest::init()
{
    QFETCH_GLOBAL(QString, engine);
    fixture = std::make_unique<MasterFixture>(engines.scratchFor(engine));
    TMainObject& main = fixture->main;
    main.SignedInUser.USR_IDENT = Teacher;
    main.SignedInUser.USR_LOGINNAME = QStringLiteral("MEIER");
    main.DataDir = fixture->home.filePath(QStringLiteral("Daten/"));
    main.BasePort = BasePort;
}

void ProfileEditorTest::deliverProgramTree(const QString& room, const QByteArray& block)
{
    test::deliverProgramTree(fixture->main, MasterAddress, PupilAddress, PcA, room, block);
}

void ProfileEditorTest::refuseInserts(const QString& table, const QString& column, const QString& value)
{
    test::refuseInserts(fixture->db(), table, column, value);
}

void ProfileEditorTest::addProfile(
    const QString& ident, const QString& name, const QString& owner, const QString& room, bool othersMayChange)
{
    fixture->db().execute(QStringLiteral("INSERT INTO ROULES (ROL_LFDNR, ROL_IDENT, ROL_USERID, ROL_INDEX_GROUP, "
                                         "ROL_PUBLIC, ROL_CHANGE, ROL_SIGN1, ROL_SIGN2, ROL_IS_ALTTAB) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {ident, ident, owner, room + QLatin1Char(' '), true, othersMayChange, name,
            QStringLiteral("0100000000000000000000000"), true});
}

QString ProfileEditorTest::column(const QString& sql, const QString& ident)
{
    return db::Database::text(fixture->db().scalar(sql, {ident}));
}

// Every room the console knows, as the registration offers them: the room editor's, the rooms
// PCs registered in and those whose program tree a PC has sent.
void ProfileEditorTest::roomBoxListsEveryRoomTheConsoleKnows()
{
    admin::TZEMADODBGridLogic grid;
    admin::TRouleDlgLogic editor(fixture->main, grid);
    editor.open(1, {});
    QVERIFY(editor.rooms().isEmpty());
    QCOMPARE(editor.roomIndex(), -1);

    deliverProgramTree(QStringLiteral("Raum 2"), programTreeContainer());
    deliverProgramTree(QStringLiteral("Raum 1"), programTreeContainer());
    QVERIFY(QFile::exists(fixture->main.DataBaseDir + QStringLiteral("/Raum 1.prg")));
    test::seed::client(fixture->db(), PcC, QStringLiteral("PC03"), QStringLiteral("Raum 3"));
    db::Rooms(fixture->db()).insert({Profile7a, QStringLiteral("Aula"), Profile7a});
    editor.open(1, {});
    QStringList rooms;
    for (const auto& room : editor.rooms())
        rooms << room.room + (room.ident.isEmpty() ? QString() : QStringLiteral(" (Programme)"));
    QCOMPARE(rooms, (QStringList{"Aula", "Raum 1 (Programme)", "Raum 2 (Programme)", "Raum 3"}));
    QCOMPARE(editor.roomIndex(), 0);
    QCOMPARE(editor.status(), QStringLiteral("Neuanlage"));
    QVERIFY(editor.visibleToOthers() && editor.othersMayChange() && editor.editable() && !editor.modified());
}

// The first day: one PC registered and signed in, no program tree anywhere. The teacher makes a
// profile for the PC's room, is told how to get its programs, puts the PC in and locks it with
// the first quick button.
void ProfileEditorTest::firstProfileOnAFreshConsoleUsesTheQuickButtons()
{
    TMainObject& main = fixture->main;
    db::Database& db = fixture->db();
    test::seed::client(db, PcA, QStringLiteral("PC01"), QStringLiteral("Raum 101"));
    test::seed::signedIn(db, {.clientIdent = PcA, .address = PupilAddress});
    QuickButtonSettings::writeDefaultsWhenMissing(QDir(main.home()).filePath(QuickButtonSettings::FileName));
    test::FakePupil pupil(PupilAddress, quint16(BasePort + 5));
    QVERIFY(pupil.isListening());
    fixture->prompt.answer = true;

    admin::TZEMADODBGridLogic grid;
    admin::TRouleDlgLogic editor(main, grid);
    editor.open(1, {});
    QCOMPARE(editor.rooms().size(), 1);
    QCOMPARE(editor.rooms()[0].room, QStringLiteral("Raum 101"));
    editor.setName(QStringLiteral("Klasse 7a"));
    QVERIFY(editor.Save());
    QVERIFY(fixture->prompt.informations.isEmpty());
    const QString profile = editor.profileIdent();
    QCOMPARE(column(QStringLiteral("SELECT ROL_INDEX_GROUP FROM ROULES WHERE ROL_IDENT = ?"), profile),
        QStringLiteral("Raum 101"));

    QVERIFY(main.Roules().Load(profile));
    admin::TAppChoiceLogic choice(main, converter);
    choice.open(main.Roules().Roule);
    QCOMPARE(choice.noTreeHint(), admin::TAppChoiceLogic::NoTreeText.arg(QStringLiteral("Raum 101")));
    QVERIFY(fixture->prompt.errors.isEmpty());

    admin::TGroupUsersLogic members(main);
    members.open(profile);
    QCOMPARE(members.rows().size(), std::size_t(1));
    members.setAssigned(0, true);
    QVERIFY(members.Save());

    TActiveConnectLogic console(main);
    ConsoleCommands commands(main, console);
    console.LoadProfiles();
    QCOMPARE(console.profiles().at(console.currentProfile()).ident, profile);
    QVERIFY(console.topPanelVisible());
    QCOMPARE(console.nodes().size(), std::size_t(1));
    commands.LoadQuickButtons();
    commands.QuickButtonClick(0);
    QTRY_COMPARE(test::profilesAt(pupil).size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(test::profilesAt(pupil)[0].rows.at(3).value(0)),
        test::flagsWith({Restriction::Screen}));
    QVERIFY(console.quickButtons()[0]);
    QCOMPARE(console.nodes()[0].RouleSign, QStringLiteral("PC's sperren"));
}

void ProfileEditorTest::saveCheck_data()
{
    QTest::addColumn<QString>("opened");    // the profile opened in mode 2, or empty for mode 1
    QTest::addColumn<QString>("typedName"); // null: the name is left as it is
    QTest::addColumn<int>("room");          // -1: the room box is left as it is
    QTest::addColumn<bool>("withRooms");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("message");   // the information shown, if any
    QTest::addColumn<QString>("storedName"); // the stored profile's name afterwards (mode 1: by name)
    QTest::addColumn<QString>("storedRoom");
    QTest::addColumn<int>("profiles");

    const QString none;
    QTest::newRow("empty name") << none << "" << -1 << true << true << false << true
                                << admin::TRouleDlgLogic::NameMissing << none << none << 3;
    QTest::newRow("no room") << none << "Neu" << -1 << false << true << false << true
                             << admin::TRouleDlgLogic::RoomMissing << none << none << 3;
    QTest::newRow("taken name for a new profile") << none << "Klasse 7a" << -1 << true << true << false << true
                                                  << db::DuplicateMessage << none << none << 3;
    QTest::newRow("rename to a taken name") << ProfilePhysics << "Klasse 7a" << -1 << true << true << true << true
                                            << none << "Klasse 7a" << "Raum 1" << 3;
    QTest::newRow("answer No") << ProfilePhysics << "Chemie" << -1 << true << false << true << true << none
                               << "Physik" << "Raum 1" << 3;
    QTest::newRow("another teacher's profile") << ProfileForeign << "Übernommen" << -1 << true << true << true
                                               << false << none << "Fremd" << "Raum 2" << 3;
    QTest::newRow("Neuanlage") << none << "Neu" << 1 << true << true << true << true << none << "Neu" << "Raum 2"
                               << 4;
    QTest::newRow("stored room shown") << Profile7a << "Klasse 7b" << -1 << true << true << true << true << none
                                       << "Klasse 7b" << "Raum 2" << 3;
}

void ProfileEditorTest::saveCheck()
{
    QFETCH(QString, opened);
    QFETCH(QString, typedName);
    QFETCH(int, room);
    QFETCH(bool, withRooms);
    QFETCH(bool, answer);
    QFETCH(bool, passes);
    QFETCH(bool, asked);
    QFETCH(QString, message);
    QFETCH(QString, storedName);
    QFETCH(QString, storedRoom);
    QFETCH(int, profiles);

    if (withRooms)
        for (const char* name : {"Raum 1", "Raum 2"})
            storeRoom(QString::fromUtf8(name));
    addProfile(Profile7a, QStringLiteral("Klasse 7a"), Teacher, QStringLiteral("Raum 2"));
    addProfile(ProfilePhysics, QStringLiteral("Physik"), Teacher, QStringLiteral("Raum 1"));
    addProfile(ProfileForeign, QStringLiteral("Fremd"), OtherTeacher, QStringLiteral("Raum 2"));
    TMainObject& main = fixture->main;
    test::ScriptedPrompt& prompt = fixture->prompt;
    prompt.answer = answer;

    admin::TZEMADODBGridLogic grid;
    admin::TRouleDlgLogic editor(main, grid);
    if (!opened.isEmpty())
        QVERIFY(main.Roules().Load(opened));
    editor.open(opened.isEmpty() ? 1 : 2, opened);
    QCOMPARE(editor.editable(), opened != ProfileForeign);
    if (!typedName.isNull())
        editor.setName(typedName);
    if (room >= 0)
        editor.setRoom(room);
    editor.setSwitch(16, true); // "Bildschirm sperren", kept in ROL_SIGN2

    QCOMPARE(editor.Close(), passes);
    QCOMPARE(!prompt.questions.isEmpty(), asked);
    QCOMPARE(prompt.informations.value(0), message);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM ROULES")), profiles);
    if (storedName.isNull())
        return;
    const QString ident = opened.isEmpty() ? editor.profileIdent() : opened;
    QCOMPARE(column(QStringLiteral("SELECT ROL_SIGN1 FROM ROULES WHERE ROL_IDENT = ?"), ident), storedName);
    QCOMPARE(column(QStringLiteral("SELECT ROL_INDEX_GROUP FROM ROULES WHERE ROL_IDENT = ?"), ident), storedRoom);
    const bool stored = asked && answer;
    if (editor.editable())
        QCOMPARE(editor.modified(), !stored);
    if (stored) {
        QCOMPARE(editor.mode(), 2);
        QCOMPARE(column(QStringLiteral("SELECT ROL_USERID FROM ROULES WHERE ROL_IDENT = ?"), ident), Teacher);
        QVERIFY(main.Roules().Load(ident));
        QVERIFY(main.Roules().Roule.ScreenLock);
        QCOMPARE(main.Roules().Roule.ROL_IS_ALTTAB, !opened.isEmpty());
    }
}

void ProfileEditorTest::addButtonsWaitForAStoredProfile()
{
    storeRoom(QStringLiteral("Raum 1"));
    TMainObject& main = fixture->main;
    admin::TZEMADODBGridLogic grid;
    admin::TRouleDlgLogic editor(main, grid);
    QSignalSpy clients(&editor, &admin::TRouleDlgLogic::clientDialogRequested);
    QSignalSpy programs(&main, &TMainObject::programChoiceRequested);

    // A new profile, not stored (No): nothing opens, and the teacher is told why.
    editor.open(1, {});
    editor.setName(QStringLiteral("Neu"));
    fixture->prompt.answer = false;
    QVERIFY(!editor.AddClients());
    QVERIFY(!editor.AddPrograms());
    QCOMPARE(fixture->prompt.informations,
        (QStringList{admin::TRouleDlgLogic::NotStoredMessage, admin::TRouleDlgLogic::NotStoredMessage}));
    QCOMPARE(clients.size() + programs.size(), 0);

    // Stored by the save check (Yes): both open for the new profile, with its record.
    fixture->prompt.answer = true;
    QVERIFY(editor.AddClients());
    QCOMPARE(clients.size(), 1);
    QCOMPARE(clients[0][0].toString(), editor.profileIdent());
    QVERIFY(!editor.profileIdent().isEmpty());
    QVERIFY(editor.AddPrograms());
    QCOMPARE(programs.size(), 1);
    const auto record = programs[0][0].value<db::TRoule>();
    QCOMPARE(record.ROL_IDENT, editor.profileIdent());
    QCOMPARE(record.ROL_INDEX_GROUP, QStringLiteral("Raum 1"));
    QCOMPARE(record.ROL_SIGN1, QStringLiteral("Neu"));
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM ROULES")), 1);
}

void ProfileEditorTest::failedAlterKeepsTheEditsAndTheDialog()
{
    storeRoom(QStringLiteral("Raum 1"));
    addProfile(ProfilePhysics, QStringLiteral("Physik"), Teacher, QStringLiteral("Raum 1"));
    TMainObject& main = fixture->main;
    QVERIFY(main.Roules().Load(ProfilePhysics));
    admin::TZEMADODBGridLogic grid;
    admin::TRouleDlgLogic editor(main, grid);
    editor.open(2, ProfilePhysics);
    editor.setName(QStringLiteral("Chemie"));
    // The history copy goes first: with the history table gone, Alter fails.
    fixture->db().execute(QStringLiteral("DROP TABLE ROULES_A"));
    QVERIFY(!editor.Close());
    QCOMPARE(fixture->prompt.errors.size(), 1);
    QCOMPARE(editor.name(), QStringLiteral("Chemie"));
    QVERIFY(editor.modified());
    QCOMPARE(column(QStringLiteral("SELECT ROL_SIGN1 FROM ROULES WHERE ROL_IDENT = ?"), ProfilePhysics),
        QStringLiteral("Physik"));
}

void ProfileEditorTest::consoleOpensTheEditorAndShowsTheStoredProfile()
{
    addProfile(Profile7a, QStringLiteral("Klasse 7a"), Teacher, QStringLiteral("Raum 1"));
    addProfile(ProfilePhysics, QStringLiteral("Physik"), Teacher, QStringLiteral("Raum 1"));
    TMainObject& main = fixture->main;
    TActiveConnectLogic console(main);
    console.LoadProfiles();
    QCOMPARE(console.profiles().size(), 3);
    QSignalSpy requests(&main, &TMainObject::profileDialogRequested);
    console.NewProfile();
    console.ChooseProfile(2); // "Ohne Gruppenzuordnung" is no profile: nothing to change
    console.EditProfile();
    console.ChooseProfile(1);
    console.EditProfile();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0], (QVariantList{1, QString()}));
    QCOMPARE(requests[1], (QVariantList{2, ProfilePhysics}));
    QCOMPARE(main.Roules().Roule.ROL_SIGN1, QStringLiteral("Physik"));

    // An editor closed without a save leaves the box; after a save it shows the stored profile.
    console.ChooseProfile(0);
    main.Roules().DialogClosed(ProfilePhysics, false);
    QCOMPARE(console.currentProfile(), 0);
    main.Roules().DialogClosed(ProfilePhysics, true);
    QCOMPARE(console.profiles()[console.currentProfile()].ident, ProfilePhysics);
}

void ProfileEditorTest::clientGridAndRemovals()
{
    storeRoom(QStringLiteral("Raum 1"));
    addProfile(Profile7a, QStringLiteral("Klasse 7a"), Teacher, QStringLiteral("Raum 1"));
    db::Database& db = fixture->db();
    test::seed::client(db, PcB, QStringLiteral("PC02"), QStringLiteral("Raum 1"));
    test::seed::client(db, PcA, QStringLiteral("PC01"), QStringLiteral("Raum 2"));
    test::seed::client(db, PcC, QStringLiteral("PC03"), QStringLiteral("Raum 1"));
    for (const QString& pc : {PcA, PcB, PcC})
        test::seed::member(db, Profile7a, pc);
    test::seed::member(db, ProfilePhysics, PcA);
    test::seed::program(db, QStringLiteral("{M1}"), Profile7a, QStringLiteral("/usr/share/applications/gimp.desktop"));

    TMainObject& main = fixture->main;
    QVERIFY(main.Roules().Load(Profile7a));
    admin::TZEMADODBGridLogic grid;
    admin::TRouleDlgLogic editor(main, grid);
    editor.open(2, Profile7a);
    QCOMPARE(grid.OptionsDataEx.Username(), QStringLiteral("MEIER"));
    QCOMPARE(grid.OptionsDataEx.ModulName, QStringLiteral("MAIN"));
    QCOMPARE(grid.KeyField, QStringLiteral("GRC_IDENT"));
    const auto signs = [&] {
        QStringList found;
        for (int row : grid.model().dataRows())
            found << grid.model().fieldValue(row, QStringLiteral("RGC_SIGN")).toString();
        return found;
    };
    // By room, then name.
    QCOMPARE(signs(), (QStringList{"PC02", "PC03", "PC01"}));
    // The shipped layout (German captions, idents hidden), kept in the teacher's own folder.
    QStringList shown;
    for (const admin::GridColumn& c : grid.layout().columns)
        if (c.Visible)
            shown << c.FieldName.toUpper() + QLatin1Char('=') + c.Caption;
    QCOMPARE(shown, (QStringList{"RGC_SIGN=PC-Name", "RGC_ROOM=Raum", "GRC_CREATESTAMP=Zugewiesen am"}));
    QVERIFY(grid.OptionsDataEx.userLayoutFile().startsWith(main.DataDir + QStringLiteral("UserData/MEIER/")));
    QCOMPARE(editor.programs().size(), 1);
    QCOMPARE(editor.programs()[0].caption, QStringLiteral("gimp"));

    fixture->prompt.answer = false;
    QVERIFY(!editor.RemoveClient(grid.model().dataRows()[1]));
    fixture->prompt.answer = true;
    QVERIFY(editor.RemoveClient(grid.model().dataRows()[1]));
    QCOMPARE(fixture->prompt.questions.last(), admin::TRouleDlgLogic::RemoveClientQuestion);
    QCOMPARE(signs(), (QStringList{"PC02", "PC01"}));
    // The other profile keeps its member.
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM GROUPCLIENTS WHERE GRC_INDEX_CLIENT = ?"), {PcA}), 2);

    QVERIFY(editor.RemoveProgram(0));
    QCOMPARE(fixture->prompt.questions.last(), admin::TRouleDlgLogic::RemoveProgramQuestion);
    QVERIFY(editor.programs().isEmpty());
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM MENUAPP")), 0);
}

void ProfileEditorTest::clientAssignmentStoresTheTickedPcs()
{
    db::Database& db = fixture->db();
    test::seed::client(db, PcB, QStringLiteral("PC02 "), QStringLiteral("Raum 1"));
    test::seed::client(db, PcA, QStringLiteral("PC01"), QStringLiteral("Raum 1"));
    test::seed::client(db, PcC, QStringLiteral("PC09"), QStringLiteral("Aula"));
    test::seed::member(db, Profile7a, PcB);

    admin::TGroupUsersLogic dialog(fixture->main);
    dialog.open(Profile7a);
    QCOMPARE(dialog.rows().size(), std::size_t(3));
    QCOMPARE(dialog.rows()[0].sign, QStringLiteral("PC09"));
    QCOMPARE(dialog.rows()[1].sign, QStringLiteral("PC01"));
    QCOMPARE(dialog.rows()[2].sign, QStringLiteral("PC02"));
    QCOMPARE(dialog.rows()[2].assigned, true);
    QCOMPARE(dialog.rows()[1].assigned, false);

    // "Abbruch" stores nothing: ticks alone leave the table as it was.
    dialog.setAssigned(0, true);
    dialog.setAssigned(2, false);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM GROUPCLIENTS WHERE GRC_INDEX_CLIENT = ?"), {PcB}), 1);

    dialog.setAssigned(1, true);
    QVERIFY(dialog.Save());
    QSqlQuery rows = db.query(QStringLiteral("SELECT GRC_LFDNR, GRC_IDENT, GRC_USERID, GRC_CREATESTAMP, "
                                             "GRC_INDEX_CLIENT FROM GROUPCLIENTS WHERE GRC_INDEX_GROUP = ? "
                                             "ORDER BY GRC_INDEX_CLIENT"),
        {Profile7a});
    QStringList clients;
    while (rows.next()) {
        QCOMPARE(rows.value(0).toString(), rows.value(1).toString());
        QCOMPARE(rows.value(2).toString(), Teacher);
        QCOMPARE(rows.value(3).toString().size(), 19);
        clients << rows.value(4).toString();
    }
    QCOMPARE(clients, (QStringList{PcA, PcC}));
    dialog.open(Profile7a);
    QCOMPARE(dialog.rows()[0].assigned && dialog.rows()[1].assigned && !dialog.rows()[2].assigned, true);
}

void ProfileEditorTest::emptyClientListDeletesTheProfilesPcs()
{
    test::seed::member(fixture->db(), Profile7a, PcA);
    test::seed::member(fixture->db(), ProfilePhysics, PcA);
    admin::TGroupUsersLogic dialog(fixture->main);
    dialog.open(Profile7a);
    QVERIFY(dialog.rows().empty());
    QVERIFY(dialog.Save());
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM GROUPCLIENTS WHERE GRC_INDEX_GROUP = ?"), {Profile7a}), 0);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM GROUPCLIENTS")), 1);
}

void ProfileEditorTest::failedClientInsertKeepsTheOldPcs()
{
    db::Database& db = fixture->db();
    test::seed::client(db, PcA, QStringLiteral("PC01"), QStringLiteral("Raum 1"));
    test::seed::client(db, PcB, QStringLiteral("PC02"), QStringLiteral("Raum 1"));
    test::seed::member(db, Profile7a, PcA);
    refuseInserts(QStringLiteral("GROUPCLIENTS"), QStringLiteral("GRC_INDEX_CLIENT"), PcB);
    admin::TGroupUsersLogic dialog(fixture->main);
    dialog.open(Profile7a);
    dialog.setAssigned(1, true);
    QVERIFY(!dialog.Save());
    QCOMPARE(fixture->prompt.errors.size(), 1);
    QCOMPARE(db::Database::text(db.scalar(QStringLiteral("SELECT GRC_INDEX_CLIENT FROM GROUPCLIENTS"))), PcA);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM GROUPCLIENTS")), 1);
}

void ProfileEditorTest::programChoiceShowsTheRoomsTreeWithTicks()
{
    deliverProgramTree(QStringLiteral("Raum 1"), programTreeContainer());
    test::seed::program(fixture->db(), QStringLiteral("{M1}"), Profile7a, QStringLiteral("old link"));
    fixture->db().execute(QStringLiteral("UPDATE MENUAPP SET MAP_INDEX_TREE = ?"), {QStringLiteral("N-CALC")});

    db::TRoule record = profileOfRoom(QStringLiteral("Raum 1"));
    admin::TAppChoiceLogic choice(fixture->main, converter);
    choice.open(record);
    QVERIFY2(fixture->prompt.errors.isEmpty(), qPrintable(fixture->prompt.errors.join('\n')));
    QCOMPARE(choice.groupLabel(), QStringLiteral("Gruppe: Raum 1"));
    QCOMPARE(choice.ruleLabel(), QStringLiteral("Regel: Klasse 7a"));
    QCOMPARE(choice.icons().size(), 2);
    QCOMPARE(choice.rowCount(), 5);
    QStringList names;
    for (int i = 0; i < choice.rowCount(); ++i)
        names << choice.value(i, admin::TAppChoiceLogic::NameValue);
    QCOMPARE(names, (QStringList{"Startmenü", "Büro", "Writer", "Calc", "Gimp"}));
    QCOMPARE(choice.parentOf(3), 1);
    QCOMPARE(choice.parentOf(4), 0);
    // The stored program is ticked; the loaded rows hold their target in "OK", which is no tick.
    QVERIFY(choice.isChecked(3));
    QVERIFY(!choice.isChecked(2));
    // Folders cannot be ticked.
    choice.setChecked(1, true);
    QVERIFY(!choice.isChecked(1));
    QVERIFY(!choice.canCheck(0));
    choice.setChecked(2, true);
    QVERIFY(choice.isChecked(2));
}

void ProfileEditorTest::programChoiceStoresIcoIconsAndLinks()
{
    deliverProgramTree(QStringLiteral("Raum 1"), programTreeContainer());
    db::TRoule record = profileOfRoom(QStringLiteral("Raum 1"));
    admin::TAppChoiceLogic choice(fixture->main, converter);
    choice.open(record);
    choice.setChecked(2, true);
    choice.setChecked(3, true);
    QVERIFY(choice.Apply());

    QSqlQuery rows = fixture->db().query(QStringLiteral("SELECT MAP_LFDNR, MAP_IDENT, MAP_USERID, MAP_INDEX_TREE, "
                                                        "MAP_ICON, MAP_LINK FROM MENUAPP WHERE MAP_INDEX_ROLE = ? "
                                                        "ORDER BY MAP_INDEX_TREE"),
        {Profile7a});
    QStringList nodes;
    while (rows.next()) {
        QCOMPARE(rows.value(0).toString(), rows.value(1).toString());
        QCOMPARE(rows.value(2).toString(), Teacher);
        nodes << rows.value(3).toString() + QLatin1Char(' ') + rows.value(5).toString();
        // The icon in the ICO format, as the console's program list reads it.
        const QByteArray icon = rows.value(4).toByteArray();
        QVERIFY(icon.startsWith(QByteArray("\0\0\1\0", 4)));
        const QImage image = QImage::fromData(icon, "ICO");
        QVERIFY(!image.isNull());
        const QRgb expected = rows.value(3).toString() == QLatin1String("N-CALC") ? test::GreenIcon : test::RedIcon;
        QCOMPARE(image.pixel(16, 16) & 0xFFFFFF, expected & 0xFFFFFF);
    }
    QCOMPARE(nodes, (QStringList{"N-CALC /usr/share/applications/libreoffice-calc.desktop",
                        "N-WRITER /usr/share/applications/libreoffice-writer.desktop"}));

    // Nothing ticked: the profile keeps no programs.
    choice.open(record);
    choice.setChecked(2, false);
    choice.setChecked(3, false);
    QVERIFY(choice.Apply());
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM MENUAPP")), 0);
}

void ProfileEditorTest::refusedRoomNameIsAFileErrorWithAnEmptyTree()
{
    db::TRoule record = profileOfRoom(QStringLiteral("../Raum 1"));
    // A tree beside the database folder that the name would reach.
    QVERIFY(QDir().mkpath(fixture->main.DataBaseDir));
    QFile outside(QFileInfo(fixture->main.DataBaseDir).dir().filePath(QStringLiteral("Raum 1.prg")));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.write(programTreeContainer());
    outside.close();
    admin::TAppChoiceLogic choice(fixture->main, converter);
    choice.open(record);
    QCOMPARE(fixture->prompt.errors.size(), 1);
    QVERIFY(fixture->prompt.errors[0].contains(QStringLiteral("../Raum 1.prg")));
    QCOMPARE(choice.rowCount(), 0);
    QVERIFY(choice.icons().isEmpty());
    QVERIFY(choice.noTreeHint().isEmpty());
    // A room whose PCs have not sent their programs yet: no error, the dialog says how to get
    // them; "Übernehmen" would leave the profile without programs (the window offers no
    // "Übernehmen" then).
    test::seed::program(fixture->db(), QStringLiteral("{M1}"), Profile7a, QStringLiteral("old"));
    record.ROL_INDEX_GROUP = QStringLiteral("Raum 9");
    choice.open(record);
    QCOMPARE(fixture->prompt.errors.size(), 1);
    QCOMPARE(choice.noTreeHint(), admin::TAppChoiceLogic::NoTreeText.arg(QStringLiteral("Raum 9")));
    QVERIFY(choice.noTreeHint().contains(QStringLiteral("\"Programme\"")));
    QCOMPARE(choice.rowCount(), 0);
    QVERIFY(choice.Apply());
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM MENUAPP")), 0);
}

void ProfileEditorTest::badImageIndexOrFailedInsertKeepsTheOldPrograms()
{
    deliverProgramTree(QStringLiteral("Raum 1"), programTreeContainer());
    test::seed::program(fixture->db(), QStringLiteral("{M1}"), Profile7a, QStringLiteral("old link"));
    db::TRoule record = profileOfRoom(QStringLiteral("Raum 1"));
    admin::TAppChoiceLogic choice(fixture->main, converter);
    choice.open(record);

    choice.setChecked(2, true);
    choice.setChecked(4, true); // Gimp: image index "x"
    QVERIFY(!choice.Apply());
    QCOMPARE(fixture->prompt.errors, (QStringList{QStringLiteral("'x' ist kein gültiger Integerwert")}));
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM MENUAPP WHERE MAP_LINK = 'old link'")), 1);

    choice.setChecked(4, false);
    choice.setChecked(3, true);
    refuseInserts(QStringLiteral("MENUAPP"), QStringLiteral("MAP_INDEX_TREE"), QStringLiteral("N-CALC"));
    QVERIFY(!choice.Apply());
    QCOMPARE(fixture->prompt.errors.size(), 2);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM MENUAPP")), 1);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM MENUAPP WHERE MAP_LINK = 'old link'")), 1);
}

QTEST_MAIN(ProfileEditorTest)
#include "ProfileEditorTest.moc"
