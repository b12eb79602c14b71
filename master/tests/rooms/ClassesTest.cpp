// Classes and pupils without windows, on SQLite and on PostgreSQL: the class and pupil editors
// (what they store, where Name and Vorname go, their messages, moving a pupil), the class list's
// grids and commands, and the class delete dialog (delete or move the pupils).
#include "master/core/admin/TZEMADODBGridLogic.h"
#include "master/core/db/Classes.h"
#include "master/core/rooms/TClassDeleteLogic.h"
#include "master/core/rooms/TClassEditLogic.h"
#include "master/core/rooms/TClassesGrridLogic.h"
#include "master/core/rooms/TStudentEditLogic.h"
#include "master/tests/support/GridColumn.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/Seed.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace varnel;
using namespace varnel::master;
using namespace varnel::master::rooms;
using varnel::master::test::MasterFixture;

namespace {

const QString Class5a = QStringLiteral("{A0000000-0000-4000-8000-000000000002}");
const QString Class7b = QStringLiteral("{A0000000-0000-4000-8000-000000000001}");
const QString Room = QStringLiteral("{11111111-1111-4111-8111-111111111111}");

} // namespace

class ClassesTest : public test::BothEnginesTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { fixture.reset(); }

    void classEditorStoresAndRenames();
    void pupilIsStoredWithNameInFirstNameColumn();
    void pupilEditorRefusesMissingNames();
    void changingThePupilsClassMovesIt();
    void addingAClassRefillsTheBoxAndEmptiesTheNames();
    void classListOrdersByIdentAndFollowsTheClass();
    void deletingAClassAsksOrOpensTheDialog();
    void pupilCommandsNeedAClass();
    void classDeleteDeletesOrMovesThePupils();

private:
    std::unique_ptr<MasterFixture> fixture;
};

void ClassesTest::init()
{
    QFETCH_GLOBAL(QString, engine);
    fixture = std::make_unique<MasterFixture>(engines.scratchFor(engine));
    fixture->useDataFolder();
}

void ClassesTest::classEditorStoresAndRenames()
{
    TClassEditLogic editor(fixture->main);
    QSignalSpy refreshed(&editor, &TClassEditLogic::classesChanged);
    editor.open(1, {});
    QCOMPARE(editor.header(), QStringLiteral("Neuanlage...  "));
    QVERIFY(editor.Save()); // nothing typed: nothing asked, stays new
    QCOMPARE(editor.mode(), 1);
    QVERIFY(fixture->prompt.questions.isEmpty());
    editor.setName(QStringLiteral("5a"));
    QVERIFY(editor.Save()); // "Speichern" stores without asking
    QVERIFY(editor.wrote());
    QVERIFY(fixture->prompt.questions.isEmpty());
    QCOMPARE(editor.header(), QStringLiteral("Ändern...  "));
    QCOMPARE(refreshed.size(), 1);
    QVERIFY(editor.Close()); // right after the save: nothing to ask about
    QVERIFY(fixture->prompt.questions.isEmpty());
    const QString ident = editor.classIdent();
    editor.setName(QStringLiteral("5b"));
    QVERIFY(editor.Close()); // "Ja" stores, and the editor closes
    QCOMPARE(fixture->prompt.questions, QStringList{QStringLiteral("Änderungen speichern?")});
    QCOMPARE(db::Classes(fixture->db()).find(ident)->sign, QStringLiteral("5b"));
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM CLASSES")), 1);

    TClassEditLogic again(fixture->main);
    again.open(2, ident);
    QCOMPARE(again.name(), QStringLiteral("5b"));
    again.setName(QString());
    QVERIFY(!again.Close());
    QCOMPARE(fixture->prompt.informations, QStringList{QStringLiteral("Die Klassenbezeichnung muss angegeben werden!")});
    again.setName(QStringLiteral("6a"));
    QVERIFY(again.New()); // stores, then a new class
    QCOMPARE(again.mode(), 1);
    QCOMPARE(again.name(), QString());
    QCOMPARE(db::Classes(fixture->db()).find(ident)->sign, QStringLiteral("6a"));
    // The empty new class holds nothing unsaved: closing asks nothing.
    const qsizetype asked = fixture->prompt.questions.size();
    QVERIFY(again.Close());
    QCOMPARE(fixture->prompt.questions.size(), asked);
}

void ClassesTest::pupilIsStoredWithNameInFirstNameColumn()
{
    test::seed::schoolClass(fixture->db(), Class5a, QStringLiteral("5a"));
    TStudentEditLogic editor(fixture->main);
    editor.open(1, {}, Class5a);
    QCOMPARE(editor.classIdent(), Class5a);
    editor.setName(QStringLiteral("Meier"));
    editor.setVorname(QStringLiteral("Anna"));
    QVERIFY(editor.Save()); // stored without a question
    QVERIFY(fixture->prompt.questions.isEmpty());
    QVERIFY(editor.Close()); // nothing unsaved: closes without one
    QVERIFY(fixture->prompt.questions.isEmpty());
    QCOMPARE(editor.mode(), 2);
    QSqlQuery row = fixture->db().query(
        QStringLiteral("SELECT STD_FIRSTNAME, STD_LASTNAME, STD_DATE, STD_INDEX_CLASS FROM STUDENTS"));
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toString(), QStringLiteral("Meier"));
    QCOMPARE(row.value(1).toString(), QStringLiteral("Anna"));
    QCOMPARE(row.value(2).toDate(), QDate::currentDate());
    QCOMPARE(row.value(3).toString(), Class5a);
    QVERIFY(!row.next());
}

void ClassesTest::pupilEditorRefusesMissingNames()
{
    test::seed::schoolClass(fixture->db(), Class5a, QStringLiteral("5a"));
    TStudentEditLogic editor(fixture->main);
    editor.open(1, {}, Class5a);
    editor.setVorname(QStringLiteral("Anna"));
    QVERIFY(!editor.Save());
    QCOMPARE(editor.focus(), TStudentEditLogic::Field::Name);
    editor.setName(QStringLiteral("Meier"));
    editor.setVorname(QString());
    QVERIFY(!editor.Save());
    QCOMPARE(editor.focus(), TStudentEditLogic::Field::Vorname);
    QCOMPARE(fixture->prompt.informations,
        QStringList({"Der Name muss angegeben werden!", "Der Vorname muss angegeben werden!"}));
    fixture->prompt.answer = false; // "No": nothing stored, the editor goes on
    QVERIFY(editor.Close());
    QCOMPARE(editor.mode(), 1);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM STUDENTS")), 0);
}

void ClassesTest::changingThePupilsClassMovesIt()
{
    test::seed::schoolClass(fixture->db(), Class5a, QStringLiteral("5a"));
    test::seed::schoolClass(fixture->db(), Class7b, QStringLiteral("7b"));
    const QString pupil = test::seed::pupil(fixture->db(), Class5a, QStringLiteral("Meier"), QStringLiteral("Anna"));
    TStudentEditLogic editor(fixture->main);
    editor.open(2, pupil, Class5a);
    QCOMPARE(editor.name(), QStringLiteral("Meier"));
    QCOMPARE(editor.vorname(), QStringLiteral("Anna"));
    QVERIFY(!editor.changed());
    editor.chooseClass(Class7b);
    QVERIFY(editor.Close());
    QCOMPARE(db::Classes(fixture->db()).findPupil(pupil)->classIdent, Class7b);

    admin::TZEMADODBGridLogic classGrid, pupilGrid;
    TClassesGrridLogic list(fixture->main, classGrid, pupilGrid);
    list.RefreshPupils(Class5a, {});
    QVERIFY(pupilGrid.model().dataRows().empty());
    QCOMPARE(list.RefreshPupils(Class7b, {}), 0);
}

void ClassesTest::addingAClassRefillsTheBoxAndEmptiesTheNames()
{
    test::seed::schoolClass(fixture->db(), Class7b, QStringLiteral("7b"));
    TStudentEditLogic editor(fixture->main);
    editor.open(1, {}, Class7b);
    editor.setName(QStringLiteral("Meier"));
    editor.setVorname(QStringLiteral("Anna"));
    test::seed::schoolClass(fixture->db(), Class5a, QStringLiteral("5a")); // "Klasse hinzufügen"
    editor.FillClassBox();
    QCOMPARE(editor.classes().size(), std::size_t(2));
    QCOMPARE(editor.classes()[0].sign, QStringLiteral("5a")); // by name
    QCOMPARE(editor.classIdent(), Class7b);
    QVERIFY(editor.name().isEmpty() && editor.vorname().isEmpty());
}

void ClassesTest::classListOrdersByIdentAndFollowsTheClass()
{
    test::seed::schoolClass(fixture->db(), Class5a, QStringLiteral("5a"));
    test::seed::schoolClass(fixture->db(), Class7b, QStringLiteral("7b"));
    test::seed::pupil(fixture->db(), Class5a, QStringLiteral("Meier"), QStringLiteral("Anna"));
    test::seed::pupil(fixture->db(), Class5a, QStringLiteral("Abel"), QStringLiteral("Kai"));
    admin::TZEMADODBGridLogic classGrid, pupilGrid;
    TClassesGrridLogic list(fixture->main, classGrid, pupilGrid);
    const int first = list.RefreshClasses({});
    QCOMPARE(test::gridColumn(classGrid.model(), QStringLiteral("LCS_SIGN")), QStringList({"7b", "5a"})); // by ident
    QCOMPARE(list.classOf(first), Class7b);
    const int fiveA = list.RefreshClasses(Class5a);
    QCOMPARE(list.classOf(fiveA), Class5a);
    list.RefreshPupils(Class5a, {});
    QCOMPARE(pupilGrid.model().dataRows().size(), std::size_t(2));
    QStringList captions;
    for (const admin::GridColumn& column : pupilGrid.layout().columns)
        captions << column.Caption;
    QCOMPARE(captions, QStringList({"Name", "Vorname", "Angelegt am"})); // the shipped layout
}

void ClassesTest::deletingAClassAsksOrOpensTheDialog()
{
    test::seed::schoolClass(fixture->db(), Class5a, QStringLiteral("5a"));
    test::seed::schoolClass(fixture->db(), Class7b, QStringLiteral("7b"));
    test::seed::pupil(fixture->db(), Class5a, QStringLiteral("Meier"), QStringLiteral("Anna"));
    test::seed::seatPlan(fixture->db(), Room, Class7b);
    admin::TZEMADODBGridLogic classGrid, pupilGrid;
    TClassesGrridLogic list(fixture->main, classGrid, pupilGrid);
    QSignalSpy dialog(&list, &TClassesGrridLogic::classDeleteRequested);
    const int fiveA = list.RefreshClasses(Class5a);
    const int pupilRow = list.RefreshPupils(Class5a, {});
    QVERIFY(!list.DeleteClass(fiveA, pupilRow));
    QCOMPARE(dialog.size(), 1);
    QCOMPARE(dialog[0].at(0).toString(), Class5a);
    QVERIFY(fixture->prompt.questions.isEmpty());

    const int sevenB = list.RefreshClasses(Class7b);
    QVERIFY(list.DeleteClass(sevenB, list.RefreshPupils(Class7b, {})));
    QCOMPARE(fixture->prompt.questions, QStringList{QStringLiteral("Wollen Sie die Klasse löschen?")});
    QVERIFY(!db::Classes(fixture->db()).find(Class7b));
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM SITTINGPLAN")), 1); // plans stay
    QVERIFY(!list.DeleteClass(-1, -1));
}

void ClassesTest::pupilCommandsNeedAClass()
{
    admin::TZEMADODBGridLogic classGrid, pupilGrid;
    TClassesGrridLogic list(fixture->main, classGrid, pupilGrid);
    QSignalSpy pupilEditor(&list, &TClassesGrridLogic::pupilEditorRequested);
    QSignalSpy classEditor(&list, &TClassesGrridLogic::classEditorRequested);
    QCOMPARE(list.RefreshClasses({}), -1);
    list.NewPupil(-1);
    list.EditPupil(-1, -1);
    QCOMPARE(fixture->prompt.informations,
        QStringList({"Legen Sie zuerst eine Klasse an!", "Legen Sie zuerst eine Klasse an!"}));
    QCOMPARE(pupilEditor.size(), 0);
    list.EditClass(-1); // no class: a new one
    QCOMPARE(classEditor.size(), 1);
    QCOMPARE(classEditor[0].at(0).toInt(), 1);

    test::seed::schoolClass(fixture->db(), Class5a, QStringLiteral("5a"));
    const QString pupil = test::seed::pupil(fixture->db(), Class5a, QStringLiteral("Meier"), QStringLiteral("Anna"));
    const int classRow = list.RefreshClasses({});
    const int pupilRow = list.RefreshPupils(Class5a, {});
    list.EditPupil(classRow, pupilRow);
    QCOMPARE(pupilEditor.size(), 1);
    QCOMPARE(pupilEditor[0].at(0).toInt(), 2);
    QCOMPARE(pupilEditor[0].at(1).toString(), pupil);
    QCOMPARE(pupilEditor[0].at(2).toString(), Class5a);
    fixture->prompt.answer = false;
    QVERIFY(!list.DeletePupil(pupilRow));
    fixture->prompt.answer = true;
    QVERIFY(list.DeletePupil(pupilRow));
    QCOMPARE(fixture->prompt.questions.last(), QStringLiteral("Wollen Sie den Schüler löschen?"));
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM STUDENTS")), 0);
}

void ClassesTest::classDeleteDeletesOrMovesThePupils()
{
    test::seed::schoolClass(fixture->db(), Class5a, QStringLiteral("5a"));
    test::seed::pupil(fixture->db(), Class5a, QStringLiteral("Meier"), QStringLiteral("Anna"));
    TClassDeleteLogic alone(fixture->main);
    alone.open(Class5a);
    QCOMPARE(alone.className(), QStringLiteral("5a"));
    QVERIFY(!alone.canMove() && !alone.movePupils); // only "Schüler löschen"

    test::seed::schoolClass(fixture->db(), Class7b, QStringLiteral("7b"));
    TClassDeleteLogic dialog(fixture->main);
    dialog.open(Class5a);
    QVERIFY(dialog.canMove() && dialog.movePupils);
    QCOMPARE(dialog.targetClass, Class7b);
    fixture->prompt.answer = false;
    QVERIFY(!dialog.Execute());
    QVERIFY(db::Classes(fixture->db()).find(Class5a));
    fixture->prompt.answer = true;
    QVERIFY(dialog.Execute());
    QCOMPARE(fixture->prompt.questions.last(), QStringLiteral("Gewünschte Änderung jetzt ausführen?"));
    QVERIFY(!db::Classes(fixture->db()).find(Class5a));
    QCOMPARE(db::Classes(fixture->db()).pupilsByName(Class7b).size(), std::size_t(1));

    TClassDeleteLogic deleting(fixture->main);
    test::seed::schoolClass(fixture->db(), Class5a, QStringLiteral("5a"));
    deleting.open(Class7b);
    deleting.movePupils = false;
    QVERIFY(deleting.Execute());
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM STUDENTS")), 0);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM CLASSES")), 1);
}

QTEST_GUILESS_MAIN(ClassesTest)
#include "ClassesTest.moc"
