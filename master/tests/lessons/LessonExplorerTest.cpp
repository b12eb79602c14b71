// The distribution dialog without its window, on SQLite and on PostgreSQL: a new distribution
// copies the lesson and gets one pupil row per PC of its room; it keeps its copy when the lesson
// changes; an edit keeps the pupils of PCs still in the room; a refused write keeps nothing of
// the save and says which write it was.
#include "master/core/db/Distributions.h"
#include "master/core/db/Lessons.h"
#include "master/core/lessons/TLessonExplorerLogic.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/RefusedInserts.h"
#include "master/tests/support/Seed.h"

#include <QDate>
#include <QSqlQuery>
#include <QTest>

#include <map>

using namespace varnel;
using namespace varnel::master;
using varnel::master::lessons::TLessonExplorerLogic;
using varnel::master::test::MasterFixture;
namespace seed = varnel::master::test::seed;

namespace {

const QString Teacher = QStringLiteral("{00000000-0000-0000-0000-00000000AAAA}");
const QString Area = QStringLiteral("{10000000-0000-0000-0000-000000000001}");
const QString Lesson = QStringLiteral("{20000000-0000-0000-0000-000000000001}");
const QString Class5a = QStringLiteral("{40000000-0000-0000-0000-000000000005}");
const QString Class7b = QStringLiteral("{40000000-0000-0000-0000-000000000007}");
const QString Room1 = QStringLiteral("Raum 1");
const QString Room2 = QStringLiteral("Raum 2");

QString pc(int n)
{
    return QStringLiteral("{50000000-0000-0000-0000-0000000000%1}").arg(n, 2, 10, QLatin1Char('0'));
}

// One pupil row as the lesson view sees it.
struct PupilRow {
    QString ident;
    int status = 0;
    QString firstName, lastName;
    bool operator==(const PupilRow&) const = default;
};

using Box = TLessonExplorerLogic::Box;

} // namespace

class LessonExplorerTest : public test::BothEnginesTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { fixture.reset(); }

    void newDistributionCopiesTheLessonWithOneRowPerPc();
    void distributionKeepsItsCopyWhenTheLessonChanges();
    void editKeepsThePupilsOfPcsStillInTheRoom();
    void refusedPupilRowKeepsNothingOfTheSave_data();
    void refusedPupilRowKeepsNothingOfTheSave();
    void refusedOrMissingUpdateKeepsEverything();
    void roomAndClassOfADistributionStayWhenTheyLeaveTheLists();

private:
    db::Database& db() { return fixture->db(); }
    // A new distribution of the lesson made through the dialog for class 7b in `room`; its ident.
    QString distribute(const QString& room = Room1);
    // The pupil rows of a distribution by PC.
    std::map<QString, PupilRow> pupils(const QString& distribution);
    int distributionCount() { return fixture->count(QStringLiteral("SELECT COUNT(*) FROM LESSONEXPLOR")); }
    int pupilRowCount() { return fixture->count(QStringLiteral("SELECT COUNT(*) FROM LESSONEXPLORCLIENT")); }

    std::unique_ptr<MasterFixture> fixture;
};

void LessonExplorerTest::init()
{
    QFETCH_GLOBAL(QString, engine);
    fixture = std::make_unique<MasterFixture>(engines.scratchFor(engine));
    fixture->main.SignedInUser.USR_IDENT = Teacher;
    fixture->main.SignedInUser.USR_LOGINNAME = QStringLiteral("MEIER");
    seed::subjectArea(db(), Area, Teacher, QStringLiteral("Mathematik"));
    db::LessonRow lesson;
    lesson.ident = Lesson;
    lesson.userId = Teacher;
    lesson.changeStamp = QStringLiteral("2026-12-01 08:00:00");
    lesson.sign = QStringLiteral("Bruchrechnen");
    lesson.time = 30;
    lesson.autoStop = true;
    lesson.isTemplate = true;
    lesson.isAutoOpen = true;
    lesson.isBrowser = true;
    lesson.isRestriction = true;
    lesson.instruction = QStringLiteral("Lesson_aufgabe.pdf");
    lesson.worksheet = QStringLiteral("Template_blatt.doc");
    lesson.openProg = QStringLiteral("Writer");
    lesson.openProgPath = QStringLiteral("/usr/bin/lowriter");
    lesson.url = QStringLiteral("http://schule.example/");
    lesson.restriction = QStringLiteral("0100000000000000000001");
    lesson.browser = QStringLiteral("0010001000");
    lesson.themeTypeIdent = Area;
    lesson.isFreeTemplate = true;
    lesson.freeTemplate = QStringLiteral("/home/schueler/ergebnis.odt");
    seed::lesson(db(), lesson);
    db::Lessons(db()).replacePrograms(Lesson, Teacher,
        {{QStringLiteral("Writer"), QStringLiteral("/home/schueler/Writer.desktop")},
            {QStringLiteral("Rechner"), QStringLiteral("/home/schueler/Rechner.desktop")}});
    seed::schoolClass(db(), Class7b, QStringLiteral("7b"));
    seed::schoolClass(db(), Class5a, QStringLiteral("5a"));
    for (int n = 1; n <= 4; ++n)
        seed::client(db(), pc(n), QStringLiteral("PC%1").arg(n, 2, 10, QLatin1Char('0')), Room1);
    seed::client(db(), pc(9), QStringLiteral("PC09"), Room2);
}

QString LessonExplorerTest::distribute(const QString& room)
{
    TLessonExplorerLogic logic(fixture->main);
    logic.open(1, {}, Lesson);
    logic.setRoom(int(logic.rooms().indexOf(room)));
    logic.setClass(1); // 7b: the classes are listed by name
    if (!logic.Apply())
        return {};
    return logic.distributionIdent();
}

std::map<QString, PupilRow> LessonExplorerTest::pupils(const QString& distribution)
{
    QSqlQuery q = db().query(QStringLiteral("SELECT LEC_CLIENTID, LEC_IDENT, LEC_STATUS, LEC_FIRSTNAME, LEC_LASTNAME "
                                            "FROM LESSONEXPLORCLIENT WHERE LEC_INDEX_EXPLOR = ?"),
        {distribution});
    std::map<QString, PupilRow> rows;
    while (q.next())
        rows[db::Database::text(q.value(0))] = {db::Database::text(q.value(1)), q.value(2).toInt(),
            db::Database::text(q.value(3)), db::Database::text(q.value(4))};
    return rows;
}

void LessonExplorerTest::newDistributionCopiesTheLessonWithOneRowPerPc()
{
    TLessonExplorerLogic logic(fixture->main);
    logic.open(1, {}, Lesson);
    QCOMPARE(logic.header(), QStringLiteral("Neuanlage...  "));
    QCOMPARE(logic.date(), QDate::currentDate());
    QCOMPARE(logic.rooms(), (QStringList{Room1, Room2}));
    QCOMPARE(logic.roomIndex(), 0);
    QCOMPARE(logic.classes().size(), std::size_t(2));
    QCOMPARE(logic.classes()[0].sign, QStringLiteral("5a"));
    QCOMPARE(logic.classIndex(), 0);
    QCOMPARE(logic.time(), 30);
    QVERIFY(logic.box(Box::AutoStop) && logic.box(Box::Worksheet) && logic.box(Box::AutoOpen));
    QVERIFY(!logic.box(Box::Instruction) && !logic.box(Box::StartMenu));
    QCOMPARE(logic.instructionName(), QStringLiteral("aufgabe.pdf"));
    QCOMPARE(logic.worksheetName(), QStringLiteral("blatt.doc"));
    QCOMPARE(logic.openProg(), QStringLiteral("Writer"));
    QCOMPARE(logic.freeTemplate(), QStringLiteral("/home/schueler/ergebnis.odt"));
    QCOMPARE(logic.url(), QStringLiteral("http://schule.example/"));
    QVERIFY(logic.restrictions()[1] && logic.restrictions()[21]);
    QCOMPARE(std::count(logic.restrictions().begin(), logic.restrictions().end(), true), 2);
    QVERIFY(logic.browserOptions()[2] && logic.browserOptions()[6]);
    QCOMPARE(std::count(logic.browserOptions().begin(), logic.browserOptions().end(), true), 2);
    QCOMPARE(logic.programs().size(), std::size_t(2));
    QCOMPARE(logic.programs()[0].sign, QStringLiteral("Rechner"));

    logic.setClass(1);
    logic.setTime(50);
    logic.setDate(QDate(2026, 12, 21));
    logic.setBox(Box::Browser, false);
    logic.setRestriction(0, true);
    logic.setBrowserOption(0, true);
    logic.setUrl(QStringLiteral("http://andere.example/"));
    QVERIFY(logic.Apply());
    QCOMPARE(fixture->prompt.errors, QStringList());

    QCOMPARE(distributionCount(), 1);
    const auto stored = db::Distributions(db()).record(logic.distributionIdent());
    QVERIFY(stored);
    const db::LessonRow& l = stored->lesson;
    QCOMPARE(l.ident.size(), 38);
    QVERIFY(l.ident != Lesson);
    QCOMPARE(l.userId, Teacher);
    QVERIFY(l.changeStamp != QStringLiteral("2026-12-01 08:00:00"));
    QCOMPARE(l.sign, QStringLiteral("Bruchrechnen"));
    QCOMPARE(l.time, 50);
    QVERIFY(l.autoStop && !l.isInstruction && l.isTemplate && l.isAutoOpen && !l.isStartMenu && !l.isBrowser);
    QCOMPARE(l.instruction, QStringLiteral("Lesson_aufgabe.pdf"));
    QCOMPARE(l.worksheet, QStringLiteral("Template_blatt.doc"));
    QCOMPARE(l.openProg, QStringLiteral("Writer"));
    QCOMPARE(l.url, QStringLiteral("http://andere.example/"));
    QCOMPARE(l.restriction, QStringLiteral("1100000000000000000001"));
    QCOMPARE(l.browser, QStringLiteral("1010001000"));
    QCOMPARE(l.themeTypeIdent, Area);
    QCOMPARE(l.openProgPath, QStringLiteral("/usr/bin/lowriter"));
    QVERIFY(l.isFreeTemplate && l.isRestriction);
    QCOMPARE(l.freeTemplate, QStringLiteral("/home/schueler/ergebnis.odt"));
    QCOMPARE(stored->roomSign, Room1);
    QCOMPARE(stored->roomIndex, Room1);
    QCOMPARE(stored->classSign, QStringLiteral("7b"));
    QCOMPARE(stored->classIndex, Class7b);
    QCOMPARE(stored->date, QDate(2026, 12, 21));
    QCOMPARE(stored->status, 0);
    QCOMPARE(stored->lessonIdent, Lesson);

    // One row per PC of the room, none for the PC of the other room.
    const auto rows = pupils(logic.distributionIdent());
    QCOMPARE(rows.size(), std::size_t(4));
    for (int n = 1; n <= 4; ++n) {
        QVERIFY(rows.count(pc(n)));
        QCOMPARE(rows.at(pc(n)).status, 0);
        QCOMPARE(rows.at(pc(n)).ident.size(), 38);
    }
    QSqlQuery q = db().query(QStringLiteral("SELECT LEC_INDEX_LESSON, LEC_INDEX_ROOM, LEC_ROOM, LEC_INDEX_CLASS, LEC_CLASS, "
                                            "LEC_INDEX_THEMETYPES, LEC_LESSON, LEC_FIRSTNAME, LEC_LASTNAME, LEC_PROVIDE_DATE "
                                            "FROM LESSONEXPLORCLIENT WHERE LEC_CLIENTID = ?"),
        {pc(1)});
    QVERIFY(q.next());
    const QStringList expected{Lesson, Room1, Room1, Class7b, QStringLiteral("7b"), Area, QStringLiteral("Bruchrechnen"),
        QString(), QString(), QString()};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(db::Database::text(q.value(i)), expected[i]);
}

void LessonExplorerTest::distributionKeepsItsCopyWhenTheLessonChanges()
{
    const QString distribution = distribute();
    QVERIFY(!distribution.isEmpty());
    db::Lessons lessons(db());
    db::LessonRow changed = *lessons.lesson(Lesson);
    changed.time = 90;
    changed.restriction = QStringLiteral("0000000000000000000000");
    changed.browser = QStringLiteral("1000000000");
    changed.url = QStringLiteral("http://neu.example/");
    lessons.updateLesson(changed);

    TLessonExplorerLogic logic(fixture->main);
    logic.open(2, distribution, Lesson);
    QCOMPARE(logic.header(), QStringLiteral("Ändern...  "));
    QCOMPARE(logic.time(), 30);
    QCOMPARE(logic.url(), QStringLiteral("http://schule.example/"));
    QVERIFY(logic.restrictions()[1] && logic.restrictions()[21]);
    QVERIFY(!logic.browserOptions()[0] && logic.browserOptions()[2] && logic.browserOptions()[6]);
    QCOMPARE(logic.rooms().at(logic.roomIndex()), Room1);
    QCOMPARE(logic.classes().at(std::size_t(logic.classIndex())).ident, Class7b);
    QCOMPARE(logic.date(), QDate::currentDate());
    QCOMPARE(logic.programs().size(), std::size_t(2));
    QCOMPARE(db::Distributions(db()).record(distribution)->lesson.time, 30);

    // A new distribution starts from the lesson as it is now.
    logic.open(1, {}, Lesson);
    QCOMPARE(logic.time(), 90);
    QCOMPARE(logic.url(), QStringLiteral("http://neu.example/"));
    QCOMPARE(std::count(logic.restrictions().begin(), logic.restrictions().end(), true), 0);
    QVERIFY(logic.browserOptions()[0] && !logic.browserOptions()[2]);
}

void LessonExplorerTest::editKeepsThePupilsOfPcsStillInTheRoom()
{
    const QString distribution = distribute();
    auto before = pupils(distribution);
    QCOMPARE(before.size(), std::size_t(4));
    // Two pupils are at work or have handed in; one PC moves to the other room, one joins.
    db().execute(QStringLiteral("UPDATE LESSONEXPLORCLIENT SET LEC_STATUS = 3, LEC_FIRSTNAME = 'Anna', "
                                "LEC_LASTNAME = 'Berg', LEC_CLASS = '7B' WHERE LEC_CLIENTID = ?"),
        {pc(1)});
    db().execute(QStringLiteral("UPDATE LESSONEXPLORCLIENT SET LEC_STATUS = 2, LEC_FIRSTNAME = 'Ben', "
                                "LEC_LASTNAME = 'Kurz' WHERE LEC_CLIENTID = ?"),
        {pc(2)});
    seed::client(db(), pc(4), QStringLiteral("PC04"), Room2);
    seed::client(db(), pc(5), QStringLiteral("PC05"), Room1);

    TLessonExplorerLogic logic(fixture->main);
    logic.open(2, distribution, Lesson);
    logic.setTime(40);
    logic.setClass(0); // 5a
    QVERIFY(logic.Apply());
    QCOMPARE(fixture->prompt.errors, QStringList());
    const auto stored = db::Distributions(db()).record(distribution);
    QCOMPARE(stored->lesson.time, 40);
    QCOMPARE(stored->classIndex, Class5a);
    QCOMPARE(stored->lesson.userId, Teacher);

    auto after = pupils(distribution);
    QCOMPARE(after.size(), std::size_t(4));
    QCOMPARE(after.at(pc(1)), (PupilRow{before.at(pc(1)).ident, 3, QStringLiteral("Anna"), QStringLiteral("Berg")}));
    QCOMPARE(after.at(pc(2)), (PupilRow{before.at(pc(2)).ident, 2, QStringLiteral("Ben"), QStringLiteral("Kurz")}));
    QCOMPARE(after.at(pc(3)), before.at(pc(3)));
    QVERIFY(!after.count(pc(4)));
    QCOMPARE(after.at(pc(5)).status, 0);
    // The rows kept follow the new class; the class a pupil reported stays his.
    QCOMPARE(db::Database::text(db().scalar(
                 QStringLiteral("SELECT LEC_INDEX_CLASS FROM LESSONEXPLORCLIENT WHERE LEC_CLIENTID = ?"), {pc(3)})),
        Class5a);
    QCOMPARE(db::Database::text(db().scalar(
                 QStringLiteral("SELECT LEC_CLASS FROM LESSONEXPLORCLIENT WHERE LEC_CLIENTID = ?"), {pc(3)})),
        QStringLiteral("5a"));
    QCOMPARE(db::Database::text(db().scalar(
                 QStringLiteral("SELECT LEC_CLASS FROM LESSONEXPLORCLIENT WHERE LEC_CLIENTID = ?"), {pc(1)})),
        QStringLiteral("7B"));

    // Another room: its PCs, and only those.
    logic.open(2, distribution, Lesson);
    logic.setRoom(int(logic.rooms().indexOf(Room2)));
    QVERIFY(logic.Apply());
    after = pupils(distribution);
    QCOMPARE(after.size(), std::size_t(2));
    QVERIFY(after.count(pc(4)) && after.count(pc(9)));
    QCOMPARE(db::Distributions(db()).record(distribution)->roomIndex, Room2);
    QCOMPARE(pupilRowCount(), 2);
}

void LessonExplorerTest::refusedPupilRowKeepsNothingOfTheSave_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("new distribution") << 1;
    QTest::newRow("edited distribution") << 2;
}

void LessonExplorerTest::refusedPupilRowKeepsNothingOfTheSave()
{
    QFETCH(int, mode);
    QString distribution;
    std::map<QString, PupilRow> before;
    if (mode == 2) {
        distribution = distribute();
        db().execute(QStringLiteral("UPDATE LESSONEXPLORCLIENT SET LEC_STATUS = 3 WHERE LEC_CLIENTID = ?"), {pc(1)});
        before = pupils(distribution);
        seed::client(db(), pc(5), QStringLiteral("PC05"), Room1);
    }
    test::refuseInserts(db(), QStringLiteral("LESSONEXPLORCLIENT"), QStringLiteral("LEC_CLIENTID"), pc(mode == 1 ? 3 : 5));

    TLessonExplorerLogic logic(fixture->main);
    logic.open(mode, distribution, Lesson);
    logic.setTime(77);
    QVERIFY(!logic.Apply());
    QCOMPARE(fixture->prompt.errors.size(), 1);
    QVERIFY2(fixture->prompt.errors[0].startsWith(QStringLiteral("Error create client: \r")),
        qPrintable(fixture->prompt.errors[0]));
    QVERIFY(fixture->prompt.errors[0].contains(QStringLiteral("Zeile abgelehnt")));
    if (mode == 1) {
        QCOMPARE(distributionCount(), 0);
        QCOMPARE(pupilRowCount(), 0);
    } else {
        QCOMPARE(db::Distributions(db()).record(distribution)->lesson.time, 30);
        QCOMPARE(pupils(distribution), before);
    }
}

void LessonExplorerTest::refusedOrMissingUpdateKeepsEverything()
{
    const QString distribution = distribute();
    db().execute(QStringLiteral("UPDATE LESSONEXPLORCLIENT SET LEC_STATUS = 2 WHERE LEC_CLIENTID = ?"), {pc(2)});
    const auto before = pupils(distribution);
    seed::client(db(), pc(4), QStringLiteral("PC04"), Room2);
    test::refuseUpdates(db(), QStringLiteral("LESSONEXPLOR"), QStringLiteral("LES_URL"), QStringLiteral("http://verboten/"));

    TLessonExplorerLogic logic(fixture->main);
    logic.open(2, distribution, Lesson);
    logic.setTime(77);
    logic.setUrl(QStringLiteral("http://verboten/"));
    QVERIFY(!logic.Apply());
    QCOMPARE(fixture->prompt.errors.size(), 1);
    QVERIFY2(fixture->prompt.errors[0].startsWith(QStringLiteral("Error update maindata : \r")),
        qPrintable(fixture->prompt.errors[0]));
    QVERIFY(fixture->prompt.errors[0].contains(QStringLiteral("Zeile abgelehnt")));
    QCOMPARE(db::Distributions(db()).record(distribution)->lesson.time, 30);
    QCOMPARE(pupils(distribution), before);

    // A distribution deleted while the dialog was open gets no pupil rows.
    db().execute(QStringLiteral("DELETE FROM LESSONEXPLOR"));
    db().execute(QStringLiteral("DELETE FROM LESSONEXPLORCLIENT"));
    logic.setUrl(QStringLiteral("http://erlaubt/"));
    QVERIFY(!logic.Apply());
    QCOMPARE(fixture->prompt.errors.last(), QStringLiteral("Error update maindata : \rDie Verteilung existiert nicht mehr."));
    QCOMPARE(distributionCount(), 0);
    QCOMPARE(pupilRowCount(), 0);
}

void LessonExplorerTest::roomAndClassOfADistributionStayWhenTheyLeaveTheLists()
{
    const QString distribution = distribute(Room2);
    // The room's only PC moves away and the class is deleted.
    seed::client(db(), pc(9), QStringLiteral("PC09"), Room1);
    db::Classes(db()).remove(Class7b);

    TLessonExplorerLogic logic(fixture->main);
    logic.open(2, distribution, Lesson);
    QCOMPARE(logic.rooms(), (QStringList{Room1, Room2}));
    QCOMPARE(logic.roomIndex(), 1);
    QCOMPARE(logic.classes().at(std::size_t(logic.classIndex())).sign, QStringLiteral("7b"));
    QVERIFY(logic.Apply());
    const auto stored = db::Distributions(db()).record(distribution);
    QCOMPARE(stored->roomIndex, Room2);
    QCOMPARE(stored->classIndex, Class7b);
    QCOMPARE(stored->classSign, QStringLiteral("7b"));
    // A room without registered PCs gives a distribution without pupil rows.
    QCOMPARE(pupils(distribution).size(), std::size_t(0));
}

QTEST_GUILESS_MAIN(LessonExplorerTest)
#include "LessonExplorerTest.moc"
