// Lessons without windows, on SQLite and on PostgreSQL: the package of a distribution read back
// from "send.txt", the lesson tree's commands and deletions, the subject-area dialog, the lesson
// editor's save step and the program chooser over ".prg" files as the pupil PCs send them. Two
// teachers are kept apart, and hostile names touch nothing outside their folders.
#include "master/core/db/Lessons.h"
#include "master/core/lessons/LessonFolder.h"
#include "master/core/lessons/LessonPackageBuilder.h"
#include "master/core/lessons/LessonResultsFolder.h"
#include "master/core/lessons/TLessonContentLogic.h"
#include "master/core/lessons/TLessonEditLogic.h"
#include "master/core/lessons/TLessonPrgSearchLogic.h"
#include "master/core/lessons/TThemeTypeLogic.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/Seed.h"

#include "common/Cp1252.h"
#include "common/Ident.h"
#include "common/LessonPackage.h"
#include "common/TKvStreams.h"
#include "common/TreeListStream.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace varnel;
using namespace varnel::master;
using namespace varnel::master::lessons;
using varnel::master::test::MasterFixture;
namespace seed = varnel::master::test::seed;

namespace {

const QString Teacher = QStringLiteral("{00000000-0000-0000-0000-00000000AAAA}");
const QString Other = QStringLiteral("{00000000-0000-0000-0000-00000000BBBB}");
const QString Area = QStringLiteral("{10000000-0000-0000-0000-000000000001}");
const QString Lesson = QStringLiteral("{20000000-0000-0000-0000-000000000001}");
const QString Distribution = QStringLiteral("{30000000-0000-0000-0000-000000000001}");
const QString ClassIdent = QStringLiteral("{40000000-0000-0000-0000-000000000001}");

QString text(const std::string& wire)
{
    return QString::fromStdString(cp1252ToUtf8(wire));
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A 16 by 16 icon in the Windows icon-file format (32-bit, with its AND mask).
QByteArray icon16()
{
    QByteArray ico;
    auto u16 = [&](int v) { ico.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto u32 = [&](int v) { u16(v & 0xFFFF); u16((v >> 16) & 0xFFFF); };
    const int imageSize = 40 + 16 * 16 * 4 + 16 * 4;
    u16(0); u16(1); u16(1);
    ico.append(char(16)).append(char(16)).append(char(0)).append(char(0));
    u16(1); u16(32); u32(imageSize); u32(22);
    u32(40); u32(16); u32(32); u16(1); u16(32); u32(0); u32(16 * 16 * 4); u32(0); u32(0); u32(0); u32(0);
    for (int i = 0; i < 16 * 16; ++i)
        u32(int(0xFF3366CC));
    ico.append(QByteArray(16 * 4, '\0'));
    return ico;
}

// A program tree as a pupil PC sends it: profiles, folders and shortcuts with five values each.
std::string programTree(bool withIcons = true)
{
    TreeList tree;
    auto row = [](TreeNode& node, const std::string& name, const std::string& target, const std::string& path,
                   int image) {
        node.setValue(0, name);
        node.setValue(1, target);
        node.setValue(2, path);
        node.setValue(3, newIdent());
        node.setValue(4, std::to_string(image));
        node.imageIndex = node.selectedIndex = node.stateIndex = image;
    };
    TreeNode& profile = tree.rows.emplace_back();
    row(profile, "schueler", "", "/home/schueler", 0);
    TreeNode& office = profile.addChild();
    row(office, "B\xfcro", "", "/home/schueler/B\xfcro", 0);
    row(office.addChild(), "Writer", "/usr/bin/lowriter", "/home/schueler/B\xfcro/Writer.desktop", 1);
    row(office.addChild(), "Rechner", "/usr/bin/galculator", "/home/schueler/B\xfcro/Rechner.desktop", 1);
    row(profile.addChild(), "Browser", "/usr/bin/firefox", "/home/schueler/Browser.desktop", 7);
    TKvStreams container;
    container.AddStream("TREE", TreeListStream::write(tree));
    if (withIcons) {
        const QByteArray ico = icon16();
        container.AddStream("0", std::string(ico.constData(), std::size_t(ico.size())));
        container.AddStream("1", std::string(ico.constData(), std::size_t(ico.size())));
    }
    std::string bytes;
    container.SaveToStream(bytes);
    return bytes;
}

} // namespace

class LessonsTest : public test::BothEnginesTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { fixture.reset(); }

    void packageHoldsEveryRowOfTheDistribution();
    void packageEntriesFollowTheDocumentsThatExist();
    void secondPackageReplacesTheFirst();
    void oversizedPackageIsRefusedWithBothSizes();
    void packageReadsNothingOutsideTheLessonFolder();

    void treeCommandsFollowTheFocusedRow();
    void teachersSeeOnlyTheirOwnSubjectAreas();
    void subjectAreaWithLessonsCannotBeDeleted();
    void deletingALessonSweepsOnlyItsFolderAndKeepsDistributions();
    void hostileLoginOrIdentSweepsNothing();
    void subjectAreaDialogSavesAndAsksAgain();

    void newLessonNeedsANameAndASubjectArea();
    void worksheetIsCopiedAndShownByItsName();
    void unchangedSaveKeepsTheDocuments();
    void closingAnUntouchedNewLessonLeavesNothing();
    void newAfterSaveStartsASecondLesson();
    void documentThatCannotBeCopiedStopsTheSave();
    void boxesEnableTheirControls();
    void allowedProgramsAreReplacedAtOnce();
    void everyValueSurvivesAReopen();

    void chooserListsRoomsAndChecksOnlyLeaves();
    void chooserWithoutFileOrWithHostileRoomShowsNothing();

    void resultsStayInsideTheTeachersFolder_data();
    void resultsStayInsideTheTeachersFolder();

private:
    QString lessonFolder(const QString& ident, const QString& login = QStringLiteral("MEIER")) const
    {
        return fixture->main.DataDir + QStringLiteral("Lessons/") + login + QLatin1Char('/') + ident + QLatin1Char('/');
    }
    void seedDistribution(const QString& worksheet = QStringLiteral("Template_blatt.doc"),
        const QString& instruction = {});
    LessonRecord packageRecord(const QString& ident = Lesson);
    TKvStreams sentPackage(const QString& ident = Lesson);

    std::unique_ptr<MasterFixture> fixture;
};

void LessonsTest::init()
{
    QFETCH_GLOBAL(QString, engine);
    fixture = std::make_unique<MasterFixture>(engines.scratchFor(engine));
    fixture->main.DataDir = fixture->home.filePath(QStringLiteral("Daten/"));
    fixture->main.SignedInUser.USR_IDENT = Teacher;
    fixture->main.SignedInUser.USR_LOGINNAME = QStringLiteral("MEIER");
    fixture->prompt.answer = true;
}

void LessonsTest::seedDistribution(const QString& worksheet, const QString& instruction)
{
    db::Database& db = fixture->db();
    seed::subjectArea(db, Area, Teacher, QStringLiteral("Mathematik"));
    db::LessonRow lesson;
    lesson.ident = Lesson;
    lesson.userId = Teacher;
    lesson.sign = QStringLiteral("Brüche üben");
    lesson.themeTypeIdent = Area;
    lesson.worksheet = worksheet;
    lesson.instruction = instruction;
    seed::lesson(db, lesson);
    db::Lessons(db).replacePrograms(Lesson, Teacher,
        {{QStringLiteral("Writer"), QStringLiteral("/home/schueler/Büro/Writer.desktop")},
            {QStringLiteral("Rechner"), QStringLiteral("/home/schueler/Büro/Rechner.desktop")}});
    seed::distribution(db,
        {Distribution, Teacher, QStringLiteral("2026-12-01 08:15:00"), QStringLiteral("Brüche üben (Kopie)"), 30, true,
            !instruction.isEmpty(), !worksheet.isEmpty(), true, false, true, instruction, worksheet,
            QStringLiteral("Writer"), QStringLiteral("http://schule.example/"),
            QStringLiteral("0100000000000000000001"), QStringLiteral("0010001000"), Area,
            QStringLiteral("/usr/bin/lowriter"), true, QStringLiteral("/home/schueler/blatt.odt"), true,
            QStringLiteral("Raum 1"), QStringLiteral("Raum 1"), QStringLiteral("7b"), ClassIdent, QDate(2026, 12, 17), 0,
            Lesson});
}

TKvStreams LessonsTest::sentPackage(const QString& ident)
{
    TKvStreams container;
    container.LoadFromFile((lessonFolder(ident) + QStringLiteral("send.txt")).toStdString());
    return container;
}

LessonRecord LessonsTest::packageRecord(const QString& ident)
{
    const QByteArray bytes = readFile(lessonFolder(ident) + QStringLiteral("send.txt"));
    return LessonPackage::load(std::string_view(bytes.constData(), std::size_t(bytes.size()))).record;
}

void LessonsTest::packageHoldsEveryRowOfTheDistribution()
{
    seedDistribution();
    LessonPackageBuilder builder(fixture->db(), fixture->main.DataDir, QStringLiteral("MEIER"));
    const LessonPackageResult result = builder.BuildLessonPackage(Distribution);
    QVERIFY(result.built());
    const QByteArray sent = readFile(lessonFolder(Lesson) + QStringLiteral("send.txt"));
    QCOMPARE(sent, QByteArray::fromStdString(result.bytes));

    const LessonRecord record = packageRecord();
    const QString date = QLocale().toString(QDate(2026, 12, 17), QLocale::ShortFormat);
    const QStringList expected{QStringLiteral("Mathematik"), QStringLiteral("Brüche üben"),
        date + QStringLiteral(" - 7b - Raum 1"), QStringLiteral("Raum 1"), QStringLiteral("Raum 1"), ClassIdent,
        QStringLiteral("7b"), Distribution, Teacher, QStringLiteral("2026-12-01 08:15:00"),
        QStringLiteral("Brüche üben (Kopie)"), QStringLiteral("30"), QStringLiteral("Wahr"), QStringLiteral("Falsch"),
        QStringLiteral("Wahr"), QStringLiteral("Wahr"), QStringLiteral("Falsch"), QStringLiteral("Wahr"), QString(),
        QStringLiteral("Template_blatt.doc"), QStringLiteral("Writer"), QStringLiteral("http://schule.example/"),
        QStringLiteral("0100000000000000000001"), QStringLiteral("0010001000"), Area,
        QStringLiteral("/usr/bin/lowriter"), QStringLiteral("Wahr"), QStringLiteral("/home/schueler/blatt.odt"),
        QStringLiteral("Wahr"), QStringLiteral("Raum 1"), QStringLiteral("Raum 1"), QStringLiteral("7b"), ClassIdent,
        date, QStringLiteral("0"), Lesson};
    QCOMPARE(expected.size(), int(LessonRecord::RowCount));
    for (std::size_t i = 0; i < LessonRecord::RowCount; ++i)
        QCOMPARE(text(record.rows[i]), expected[int(i)]);
    QCOMPARE(record.text(LessonRecord::Caption).substr(0, std::size_t(date.size())),
        record.text(LessonRecord::Date));

    const TKvStreams container = sentPackage();
    std::string programs;
    container.GetStream("PRGTREE", programs);
    const LessonProgramList list = LessonProgramList::fromTree(TreeListStream::parse(programs));
    QCOMPARE(list.programs.size(), std::size_t(2));
    QCOMPARE(text(list.programs[0].name), QStringLiteral("Rechner"));
    QCOMPARE(text(list.programs[1].path), QStringLiteral("/home/schueler/Büro/Writer.desktop"));
}

void LessonsTest::packageEntriesFollowTheDocumentsThatExist()
{
    using Names = std::vector<std::string>;
    LessonPackageBuilder builder(fixture->db(), fixture->main.DataDir, QStringLiteral("MEIER"));

    // No documents named, and no programs: "TREE" and an empty "PRGTREE".
    seedDistribution(QString());
    db::Lessons(fixture->db()).replacePrograms(Lesson, Teacher, {});
    QVERIFY(builder.BuildLessonPackage(Distribution).built());
    QCOMPARE(sentPackage().Names(), (Names{"PRGTREE", "TREE"}));
    std::string programs;
    sentPackage().GetStream("PRGTREE", programs);
    QVERIFY(TreeListStream::parse(programs).rows.empty());

    // A worksheet only: "Template", and row 13 reads "Falsch".
    fixture->db().execute(QStringLiteral("UPDATE LESSONEXPLOR SET LES_TEMPLATE = ?"), {QStringLiteral("Template_blatt.doc")});
    QVERIFY(writeFile(lessonFolder(Lesson) + QStringLiteral("Template_blatt.doc"), "Arbeitsblatt"));
    QVERIFY(builder.BuildLessonPackage(Distribution).built());
    QCOMPARE(sentPackage().Names(), (Names{"PRGTREE", "Template", "TREE"}));
    std::string worksheet;
    sentPackage().GetStream("Template", worksheet);
    QCOMPARE(worksheet, std::string("Arbeitsblatt"));
    QCOMPARE(text(packageRecord().text(LessonRecord::IsInstruction)), QStringLiteral("Falsch"));

    // The instruction sheet named but deleted after saving: no entry, nothing reported.
    fixture->db().execute(QStringLiteral("UPDATE LESSONEXPLOR SET LES_INSTRUCTION = ?"), {QStringLiteral("Lesson_a.pdf")});
    QVERIFY(builder.BuildLessonPackage(Distribution).built());
    QCOMPARE(sentPackage().Names(), (Names{"PRGTREE", "Template", "TREE"}));
    QVERIFY(writeFile(lessonFolder(Lesson) + QStringLiteral("Lesson_a.pdf"), "Aufgabe"));
    QVERIFY(builder.BuildLessonPackage(Distribution).built());
    QCOMPARE(sentPackage().Names(), (Names{"INSTRUCTION", "PRGTREE", "Template", "TREE"}));
    QVERIFY(fixture->prompt.errors.isEmpty());

    QCOMPARE(builder.BuildLessonPackage(QStringLiteral("{30000000-0000-0000-0000-00000000FFFF}")).status,
        LessonPackageResult::Status::NoDistribution);
}

void LessonsTest::secondPackageReplacesTheFirst()
{
    seedDistribution(QString());
    LessonPackageBuilder builder(fixture->db(), fixture->main.DataDir, QStringLiteral("MEIER"));
    QVERIFY(builder.BuildLessonPackage(Distribution).built());
    fixture->db().execute(QStringLiteral("UPDATE LESSONEXPLOR SET LES_TIME = ?"), {75});
    QVERIFY(builder.BuildLessonPackage(Distribution).built());
    QCOMPARE(text(packageRecord().text(LessonRecord::Time)), QStringLiteral("75"));
    QCOMPARE(QDir(lessonFolder(Lesson)).entryList(QDir::Files), QStringList{QStringLiteral("send.txt")});
}

void LessonsTest::oversizedPackageIsRefusedWithBothSizes()
{
    seedDistribution();
    LessonPackageBuilder builder(fixture->db(), fixture->main.DataDir, QStringLiteral("MEIER"));
    QVERIFY(builder.BuildLessonPackage(Distribution).built());
    const QByteArray first = readFile(lessonFolder(Lesson) + QStringLiteral("send.txt"));

    // Random bytes do not compress: a worksheet of 300 KB against a cap of 200 KB.
    QByteArray noise(300 * 1024, '\0');
    for (char& byte : noise)
        byte = char(QRandomGenerator::global()->generate());
    QVERIFY(writeFile(lessonFolder(Lesson) + QStringLiteral("Template_blatt.doc"), noise));
    builder.setMaxSize(200 * 1024);
    const LessonPackageResult refused = builder.BuildLessonPackage(Distribution);
    QCOMPARE(refused.status, LessonPackageResult::Status::TooLarge);
    QVERIFY(refused.bytes.empty());
    QVERIFY2(refused.message.contains(QStringLiteral("0,3 MB")) && refused.message.contains(QStringLiteral("0,2 MB")),
        qPrintable(refused.message));
    QCOMPARE(readFile(lessonFolder(Lesson) + QStringLiteral("send.txt")), first);
    QCOMPARE(LessonPackage::MaxSize, DefaultBlockCap);
}

void LessonsTest::packageReadsNothingOutsideTheLessonFolder()
{
    // A stored document name that climbs out, and a login name that would.
    seedDistribution(QStringLiteral("Template_../x"), QStringLiteral("Lesson_/etc/passwd"));
    QVERIFY(writeFile(fixture->main.DataDir + QStringLiteral("Lessons/MEIER/x"), "secret"));
    LessonPackageBuilder builder(fixture->db(), fixture->main.DataDir, QStringLiteral("MEIER"));
    QVERIFY(builder.BuildLessonPackage(Distribution).built());
    QCOMPARE(sentPackage().Names(), (std::vector<std::string>{"PRGTREE", "TREE"}));

    const QStringList before = QDir(fixture->home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    LessonPackageBuilder hostile(fixture->db(), fixture->main.DataDir, QStringLiteral(".."));
    QCOMPARE(hostile.BuildLessonPackage(Distribution).status, LessonPackageResult::Status::NotSaved);
    QVERIFY(!QFileInfo::exists(fixture->main.DataDir + Lesson));
    QCOMPARE(QDir(fixture->home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

    QCOMPARE(LessonFolder::path(fixture->main.DataDir, QStringLiteral("a/b"), Lesson), QString());
    QCOMPARE(LessonFolder::path(fixture->main.DataDir, QStringLiteral("MEIER"), QStringLiteral("../..")), QString());
    QCOMPARE(LessonFolder::documentName(LessonFolder::WorksheetPrefix, QStringLiteral("../x")),
        QStringLiteral("Template_x"));
    QCOMPARE(LessonFolder::documentName(LessonFolder::WorksheetPrefix, QStringLiteral("/tmp/..")), QString());
}

void LessonsTest::treeCommandsFollowTheFocusedRow()
{
    using C = TLessonContentLogic::Command;
    using A = TLessonContentLogic::Action;
    using Step = TLessonContentLogic::Step;
    const TLessonContentLogic::Focus area{0, Area}, lesson{1, Lesson}, none{};
    const QString a = Area, l = Lesson;
    struct Row {
        C command;
        Step onArea, onLesson, onNone;
    };
    const Row table[] = {
        {C::NewButton, {A::NewSubjectArea, {}}, {A::NewLesson, {}}, {A::NewSubjectArea, {}}},
        {C::ChangeButton, {A::EditSubjectArea, a}, {A::EditLesson, l}, {A::NewSubjectArea, {}}},
        {C::SubjectAreaChange, {A::EditSubjectArea, a}, {A::EditLesson, l}, {A::NewSubjectArea, {}}},
        {C::SubjectAreaNew, {A::NewSubjectArea, {}}, {A::NewSubjectArea, {}}, {A::NewSubjectArea, {}}},
        {C::NewLesson, {A::NewLesson, {}}, {A::NewLesson, {}}, {A::NewLesson, {}}},
        {C::ChangeLesson, {A::Nothing, {}}, {A::EditLesson, l}, {A::Nothing, {}}},
        {C::Delete, {A::DeleteSubjectArea, a}, {A::DeleteLesson, l}, {A::Nothing, {}}},
    };
    for (const Row& row : table) {
        QCOMPARE(TLessonContentLogic::resolve(row.command, area), row.onArea);
        QCOMPARE(TLessonContentLogic::resolve(row.command, lesson), row.onLesson);
        QCOMPARE(TLessonContentLogic::resolve(row.command, none), row.onNone);
    }
}

void LessonsTest::teachersSeeOnlyTheirOwnSubjectAreas()
{
    TLessonContentLogic tree(fixture->main);
    tree.reload();
    QVERIFY(tree.areas().empty());

    seedDistribution();
    seed::subjectArea(fixture->db(), QStringLiteral("{10000000-0000-0000-0000-000000000002}"), Other,
        QStringLiteral("Mathematik"));
    seed::subjectArea(fixture->db(), QStringLiteral("{10000000-0000-0000-0000-000000000003}"), Teacher,
        QStringLiteral("Deutsch"));
    tree.reload();
    QCOMPARE(tree.areas().size(), std::size_t(2));
    QCOMPARE(tree.areas()[0].area.sign, QStringLiteral("Deutsch"));
    QVERIFY(tree.areas()[0].lessons.empty());
    QCOMPARE(tree.areas()[1].area.ident, Area);
    QCOMPARE(tree.areas()[1].lessons, (std::vector<db::NamedRow>{{Lesson, QStringLiteral("Brüche üben")}}));

    fixture->main.SignedInUser.USR_IDENT = Other;
    tree.reload();
    QCOMPARE(tree.areas().size(), std::size_t(1));
    QVERIFY(tree.areas()[0].lessons.empty());
    // The other teacher cannot open the first one's subject area by its ident.
    TThemeTypeLogic dialog(fixture->main);
    dialog.open(2, Area);
    QCOMPARE(dialog.name(), QString());
}

void LessonsTest::subjectAreaWithLessonsCannotBeDeleted()
{
    seedDistribution();
    TLessonContentLogic tree(fixture->main);
    QVERIFY(!tree.deleteSubjectArea(Area));
    QCOMPARE(fixture->prompt.informations, QStringList{TLessonContentLogic::AreaHasLessons});
    QVERIFY(fixture->prompt.questions.isEmpty());

    QVERIFY(tree.deleteLesson(Lesson));
    QVERIFY(tree.deleteSubjectArea(Area));
    QCOMPARE(fixture->prompt.questions,
        (QStringList{TLessonContentLogic::DeleteLessonQuestion, TLessonContentLogic::DeleteAreaQuestion}));
    tree.reload();
    QVERIFY(tree.areas().empty());
}

void LessonsTest::deletingALessonSweepsOnlyItsFolderAndKeepsDistributions()
{
    seedDistribution();
    const QString other = QStringLiteral("{20000000-0000-0000-0000-000000000002}");
    QVERIFY(writeFile(lessonFolder(Lesson) + QStringLiteral("Template_blatt.doc"), "x"));
    QVERIFY(writeFile(lessonFolder(Lesson) + QStringLiteral(".hidden"), "x"));
    QVERIFY(writeFile(lessonFolder(other) + QStringLiteral("Lesson_a.pdf"), "x"));
    TLessonContentLogic tree(fixture->main);

    fixture->prompt.answer = false;
    QVERIFY(!tree.deleteLesson(Lesson));
    QVERIFY(QFileInfo::exists(lessonFolder(Lesson)));

    fixture->prompt.answer = true;
    QVERIFY(tree.deleteLesson(Lesson));
    QVERIFY(!QFileInfo::exists(lessonFolder(Lesson)));
    QVERIFY(QFileInfo::exists(lessonFolder(other) + QStringLiteral("Lesson_a.pdf")));
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM LESSONS")), 0);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM LESSONPRG")), 0);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM LESSONEXPLOR")), 1);
}

void LessonsTest::hostileLoginOrIdentSweepsNothing()
{
    seedDistribution();
    const QString root = fixture->main.DataDir + QStringLiteral("Lessons/");
    QVERIFY(writeFile(root + QStringLiteral("MEIER/keep.txt"), "x"));
    QVERIFY(writeFile(root + QStringLiteral("keep.txt"), "x"));
    QVERIFY(writeFile(fixture->main.DataDir + QStringLiteral("keep.txt"), "x"));
    TLessonContentLogic tree(fixture->main);
    // An empty or malformed ident, then a login name that climbs out.
    QVERIFY(tree.deleteLesson(QString()));
    QVERIFY(tree.deleteLesson(QStringLiteral("..")));
    fixture->main.SignedInUser.USR_LOGINNAME = QStringLiteral("..");
    QVERIFY(tree.deleteLesson(Lesson));
    for (const QString& kept : {root + QStringLiteral("MEIER/keep.txt"), root + QStringLiteral("keep.txt"),
             fixture->main.DataDir + QStringLiteral("keep.txt")})
        QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
}

void LessonsTest::subjectAreaDialogSavesAndAsksAgain()
{
    TThemeTypeLogic dialog(fixture->main);
    dialog.open(1, QString());
    QCOMPARE(dialog.header(), QStringLiteral("Neuanlage...  "));
    QVERIFY(dialog.Close()); // nothing changed: no question
    QVERIFY(fixture->prompt.questions.isEmpty());

    dialog.setName(QString());
    QVERIFY(!dialog.Save());
    QCOMPARE(fixture->prompt.informations, QStringList{TThemeTypeLogic::NameMissing});
    dialog.setName(QStringLiteral("Physik"));
    QVERIFY(dialog.Save());
    QCOMPARE(dialog.mode(), 2);
    const QString ident = dialog.ident();
    QVERIFY(isIdent(ident.toStdString()));
    // The mark stays set: closing asks again, and the second save changes the same row.
    fixture->prompt.questions.clear();
    QVERIFY(dialog.Close());
    QCOMPARE(fixture->prompt.questions, QStringList{TThemeTypeLogic::SaveQuestion});
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM THEMETYPES WHERE THT_INDEX_USER = ?"), {Teacher}), 1);

    dialog.open(2, ident);
    QCOMPARE(dialog.header(), QStringLiteral("Ändern...  "));
    QCOMPARE(dialog.name(), QStringLiteral("Physik"));
    dialog.setName(QStringLiteral("Physik 2"));
    QVERIFY(dialog.New());
    QCOMPARE(dialog.mode(), 1);
    QCOMPARE(db::Lessons(fixture->db()).subjectArea(ident, Teacher)->sign, QStringLiteral("Physik 2"));
}

void LessonsTest::newLessonNeedsANameAndASubjectArea()
{
    TLessonEditLogic editor(fixture->main);
    editor.open(1, QString());
    QCOMPARE(editor.subjectAreaIndex(), -1);
    editor.setTime(20);
    QVERIFY(!editor.Close());
    QCOMPARE(fixture->prompt.informations, QStringList{TLessonEditLogic::NameMissing});
    QCOMPARE(editor.focus(), TLessonEditLogic::Field::Name);
    editor.setName(QStringLiteral("Brüche"));
    QVERIFY(!editor.Close());
    QCOMPARE(fixture->prompt.informations.last(), TLessonEditLogic::SubjectAreaMissing);
    QCOMPARE(editor.focus(), TLessonEditLogic::Field::SubjectArea);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM LESSONS")), 0);
}

void LessonsTest::worksheetIsCopiedAndShownByItsName()
{
    seed::subjectArea(fixture->db(), Area, Teacher, QStringLiteral("Mathematik"));
    QTemporaryDir elsewhere;
    const QString picked = elsewhere.filePath(QStringLiteral("blatt.doc"));
    QVERIFY(writeFile(picked, "Arbeitsblatt"));

    TLessonEditLogic editor(fixture->main);
    editor.open(1, QString());
    const QString ident = editor.ident();
    QVERIFY(QFileInfo(editor.folder()).isDir());
    QCOMPARE(editor.folder(), lessonFolder(ident));
    editor.setName(QStringLiteral("Brüche"));
    editor.setBox(TLessonEditLogic::Box::Worksheet, true);
    editor.setWorksheetPath(picked);
    QVERIFY(editor.Save());
    QCOMPARE(editor.mode(), 2);
    QCOMPARE(readFile(lessonFolder(ident) + QStringLiteral("Template_blatt.doc")), QByteArray("Arbeitsblatt"));
    const auto row = db::Lessons(fixture->db()).lesson(ident);
    QVERIFY(row);
    QCOMPARE(row->worksheet, QStringLiteral("Template_blatt.doc"));
    QCOMPARE(row->userId, Teacher);
    QCOMPARE(row->themeTypeIdent, Area);
    QCOMPARE(row->time, 45);

    TLessonEditLogic again(fixture->main);
    again.open(2, ident);
    QCOMPARE(again.worksheetPath(), QStringLiteral("blatt.doc"));
    QCOMPARE(again.header(), QStringLiteral("Ändern...  "));
    QVERIFY(!again.changed());
}

void LessonsTest::unchangedSaveKeepsTheDocuments()
{
    seedDistribution(QStringLiteral("Template_blatt.doc"), QStringLiteral("Lesson_aufgabe.pdf"));
    TLessonEditLogic editor(fixture->main);
    editor.open(2, Lesson);
    QCOMPARE(editor.instructionPath(), QStringLiteral("aufgabe.pdf"));
    editor.clickInto(TLessonEditLogic::Field::Url);
    QVERIFY(editor.changed());
    QVERIFY(editor.Save());
    const auto row = db::Lessons(fixture->db()).lesson(Lesson);
    QCOMPARE(row->instruction, QStringLiteral("Lesson_aufgabe.pdf"));
    QCOMPARE(row->worksheet, QStringLiteral("Template_blatt.doc"));
    QCOMPARE(row->userId, Teacher);
}

void LessonsTest::closingAnUntouchedNewLessonLeavesNothing()
{
    seed::subjectArea(fixture->db(), Area, Teacher, QStringLiteral("Mathematik"));
    TLessonEditLogic editor(fixture->main);
    editor.open(1, QString());
    const QString folder = editor.folder();
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(editor.Close());
    QVERIFY(fixture->prompt.questions.isEmpty());
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM LESSONS")), 0);

    // Answering No to the question leaves nothing either.
    editor.open(1, QString());
    editor.setName(QStringLiteral("x"));
    fixture->prompt.answer = false;
    QVERIFY(editor.Close());
    QVERIFY(!QFileInfo::exists(editor.folder()));
}

void LessonsTest::newAfterSaveStartsASecondLesson()
{
    seed::subjectArea(fixture->db(), Area, Teacher, QStringLiteral("Mathematik"));
    TLessonEditLogic editor(fixture->main);
    editor.open(1, QString());
    const QString first = editor.ident();
    editor.setName(QStringLiteral("Erste"));
    QVERIFY(editor.New()); // leaves unsaved changes: asks, and "Ja" stores
    QCOMPARE(fixture->prompt.questions, QStringList{EditorDialog::SaveQuestion});
    QCOMPARE(editor.mode(), 1);
    QVERIFY(editor.ident() != first);
    QVERIFY(QFileInfo(editor.folder()).isDir());
    QCOMPARE(editor.name(), QString());
    editor.setName(QStringLiteral("Zweite"));
    QVERIFY(editor.Save()); // "Speichern" stores without asking
    QVERIFY(editor.Close()); // and nothing is left to ask about
    QCOMPARE(fixture->prompt.questions.size(), 1);
    TLessonContentLogic tree(fixture->main);
    tree.reload();
    QCOMPARE(tree.areas().front().lessons.size(), std::size_t(2));
}

void LessonsTest::documentThatCannotBeCopiedStopsTheSave()
{
    seedDistribution(QStringLiteral("Template_blatt.doc"));
    TLessonEditLogic editor(fixture->main);
    editor.open(2, Lesson);
    editor.setWorksheetPath(fixture->home.filePath(QStringLiteral("fehlt.doc")));
    QVERIFY(!editor.Save());
    QCOMPARE(fixture->prompt.errors.size(), 1);
    QVERIFY(fixture->prompt.errors.first().startsWith(QStringLiteral("Das Dokument \"")));
    QCOMPARE(editor.focus(), TLessonEditLogic::Field::Worksheet);
    QCOMPARE(db::Lessons(fixture->db()).lesson(Lesson)->worksheet, QStringLiteral("Template_blatt.doc"));
    // A folder is no document either.
    editor.setWorksheetPath(fixture->home.path());
    QVERIFY(!editor.Save());
}

void LessonsTest::boxesEnableTheirControls()
{
    using Box = TLessonEditLogic::Box;
    using Control = TLessonEditLogic::Control;
    TLessonEditLogic editor(fixture->main);
    editor.open(1, QString());
    for (Control c : {Control::Instruction, Control::Worksheet, Control::AutoOpenBox, Control::OpenProg,
             Control::AllowedPrograms, Control::Browser, Control::FreeTemplate})
        QVERIFY(!editor.enabled(c));
    QVERIFY(!editor.changed());
    const std::pair<Box, Control> pairs[] = {{Box::Instruction, Control::Instruction},
        {Box::Worksheet, Control::Worksheet}, {Box::Worksheet, Control::AutoOpenBox},
        {Box::StartMenu, Control::AllowedPrograms}, {Box::Browser, Control::Browser},
        {Box::FreeTemplate, Control::FreeTemplate}};
    for (const auto& [box, control] : pairs) {
        editor.setBox(box, true);
        QVERIFY(editor.enabled(control));
    }
    QVERIFY(editor.changed());
    editor.setBox(Box::AutoOpen, true);
    QVERIFY(editor.enabled(Control::OpenProg));
    // Unchecking "Arbeitsblatt" also unchecks "autom. öffnen mit".
    editor.setBox(Box::Worksheet, false);
    QVERIFY(!editor.box(Box::AutoOpen));
    QVERIFY(!editor.enabled(Control::AutoOpenBox));
    QVERIFY(!editor.enabled(Control::OpenProg));
}

void LessonsTest::allowedProgramsAreReplacedAtOnce()
{
    seedDistribution();
    TLessonEditLogic editor(fixture->main);
    editor.open(2, Lesson);
    QCOMPARE(editor.programs().size(), std::size_t(2));
    QCOMPARE(editor.programs().front().sign, QStringLiteral("Rechner"));
    QVERIFY(editor.replaceAllowedPrograms({{QStringLiteral("Zeichnen"), QStringLiteral("/p/z.desktop")}}));
    QCOMPARE(editor.programs(), (std::vector<db::LessonProgramRow>{{QStringLiteral("Zeichnen"), QStringLiteral("/p/z.desktop")}}));
    // Stored at once, whatever happens to the rest of the editor; nothing checked removes them all.
    fixture->prompt.answer = false;
    QVERIFY(editor.replaceAllowedPrograms({}));
    QVERIFY(editor.Close());
    QVERIFY(db::Lessons(fixture->db()).programsOf(Lesson).empty());
    // "Programm festlegen" without a program changes nothing.
    editor.open(2, Lesson);
    editor.chooseOpenProgram(std::nullopt);
    QVERIFY(!editor.changed());
    editor.chooseOpenProgram(db::LessonProgramRow{QStringLiteral("Writer"), QStringLiteral("/p/w.desktop")});
    QCOMPARE(editor.openProgPath(), QStringLiteral("/p/w.desktop"));
    QVERIFY(editor.changed());
}

void LessonsTest::everyValueSurvivesAReopen()
{
    using Box = TLessonEditLogic::Box;
    seed::subjectArea(fixture->db(), Area, Teacher, QStringLiteral("Mathematik"));
    seed::subjectArea(fixture->db(), QStringLiteral("{10000000-0000-0000-0000-000000000009}"), Teacher,
        QStringLiteral("Biologie"));
    TLessonEditLogic editor(fixture->main);
    editor.open(1, QString());
    QCOMPARE(editor.subjectAreas().front().sign, QStringLiteral("Biologie"));
    editor.setName(QStringLiteral("Alles"));
    editor.setSubjectArea(1);
    editor.setTime(90);
    for (Box box : {Box::AutoStop, Box::Worksheet, Box::AutoOpen, Box::StartMenu, Box::Browser, Box::FreeTemplate,
             Box::Restriction})
        editor.setBox(box, true);
    editor.chooseOpenProgram(db::LessonProgramRow{QStringLiteral("Writer"), QStringLiteral("/usr/bin/lowriter")});
    editor.setUrl(QStringLiteral("http://schule.example/"));
    editor.setFreeTemplate(QStringLiteral("/home/schueler/ergebnis.odt"));
    editor.setRestriction(1, true);
    editor.setRestriction(21, true);
    editor.setBrowserOption(2, true);
    editor.setBrowserOption(6, true);
    QVERIFY(editor.Close());
    const QString ident = editor.ident();
    const auto row = db::Lessons(fixture->db()).lesson(ident);
    QCOMPARE(row->restriction, QStringLiteral("0100000000000000000001"));
    QCOMPARE(row->browser, QStringLiteral("0010001000"));
    QCOMPARE(row->themeTypeIdent, Area);

    TLessonEditLogic again(fixture->main);
    again.open(2, ident);
    QCOMPARE(again.name(), QStringLiteral("Alles"));
    QCOMPARE(again.subjectAreaIndex(), 1);
    QCOMPARE(again.time(), 90);
    for (Box box : {Box::AutoStop, Box::Worksheet, Box::AutoOpen, Box::StartMenu, Box::Browser, Box::FreeTemplate,
             Box::Restriction})
        QVERIFY(again.box(box));
    QVERIFY(!again.box(Box::Instruction));
    QCOMPARE(again.openProg(), QStringLiteral("Writer"));
    QCOMPARE(again.openProgPath(), QStringLiteral("/usr/bin/lowriter"));
    QCOMPARE(again.url(), QStringLiteral("http://schule.example/"));
    QCOMPARE(again.freeTemplate(), QStringLiteral("/home/schueler/ergebnis.odt"));
    QCOMPARE(again.restrictions(), (std::vector<bool>{false, true, false, false, false, false, false, false, false,
                                       false, false, false, false, false, false, false, false, false, false, false,
                                       false, true}));
    QCOMPARE(again.browserOptions(), (std::array<bool, 7>{false, false, true, false, false, false, true}));
    QVERIFY(!again.stamp().isEmpty());
}

void LessonsTest::chooserListsRoomsAndChecksOnlyLeaves()
{
    const std::string tree = programTree();
    for (const QString& room : {QStringLiteral("Raum 2"), QStringLiteral("Raum 1")}) {
        seed::programTree(fixture->db(), room);
        QVERIFY(writeFile(fixture->main.DataBaseDir + QLatin1Char('/') + room + QStringLiteral(".prg"),
            QByteArray::fromStdString(tree)));
    }
    TLessonPrgSearchLogic chooser(fixture->db(), fixture->main.DataBaseDir);
    chooser.open(true);
    QCOMPARE(chooser.rooms(), (QStringList{QStringLiteral("Raum 1"), QStringLiteral("Raum 2")}));
    QCOMPARE(chooser.roomIndex(), 0);
    QVERIFY(chooser.treeVisible());
    QVERIFY(chooser.checkColumnVisible());
    QCOMPARE(chooser.icons().size(), std::size_t(2));
    QVERIFY(!chooser.canCheck({0}));
    QVERIFY(!chooser.canCheck({0, 0}));
    QVERIFY(chooser.canCheck({0, 0, 1}));
    chooser.setChecked({0, 0}, true); // a folder: refused
    QVERIFY(!chooser.isChecked({0, 0}));
    QVERIFY(chooser.choice({}).empty());
    chooser.setChecked({0, 1}, true);
    chooser.setChecked({0, 0, 1}, true);
    const TLessonPrg several = chooser.choice({0, 1});
    QCOMPARE(several, (TLessonPrg{{QStringLiteral("Rechner"), QStringLiteral("/home/schueler/Büro/Rechner.desktop")},
                          {QStringLiteral("Browser"), QStringLiteral("/home/schueler/Browser.desktop")}}));

    chooser.open(false);
    QVERIFY(!chooser.checkColumnVisible());
    chooser.setChecked({0, 1}, true);
    QVERIFY(!chooser.isChecked({0, 1}));
    QCOMPARE(chooser.choice({0, 0, 0}),
        (TLessonPrg{{QStringLiteral("Writer"), QStringLiteral("/home/schueler/Büro/Writer.desktop")}}));
    QVERIFY(chooser.choice({}).empty());
    QVERIFY(chooser.choice({5, 1}).empty());
}

void LessonsTest::chooserWithoutFileOrWithHostileRoomShowsNothing()
{
    TLessonPrgSearchLogic chooser(fixture->db(), fixture->main.DataBaseDir);
    chooser.open(true);
    QVERIFY(chooser.rooms().isEmpty());
    QVERIFY(!chooser.treeVisible());

    // A room without its file, a room that climbs out (whose target exists), and a broken file.
    seed::programTree(fixture->db(), QStringLiteral("../../etc"));
    seed::programTree(fixture->db(), QStringLiteral("Raum 3"));
    seed::programTree(fixture->db(), QStringLiteral("Raum 4"));
    QVERIFY(writeFile(fixture->home.filePath(QStringLiteral("etc.prg")), QByteArray::fromStdString(programTree())));
    QVERIFY(writeFile(fixture->main.DataBaseDir + QStringLiteral("/Raum 4.prg"), "kaputt"));
    chooser.open(true);
    QCOMPARE(chooser.rooms().size(), 3);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!chooser.chooseRoom(i));
        QVERIFY(!chooser.treeVisible());
        QVERIFY(chooser.tree().rows.empty());
    }
    // A tree without icons loads with an empty image list.
    QVERIFY(writeFile(fixture->main.DataBaseDir + QStringLiteral("/Raum 3.prg"),
        QByteArray::fromStdString(programTree(false))));
    QVERIFY(chooser.chooseRoom(1));
    QVERIFY(chooser.icons().empty());
}

void LessonsTest::resultsStayInsideTheTeachersFolder_data()
{
    QTest::addColumn<QStringList>("parts"); // first name, last name, lesson, class, worksheet, PC
    QTest::addColumn<QString>("folder");    // below DataDir + "LessonResults/MEIER/"
    QTest::addColumn<QString>("name");
    const auto row = [](const char* tag, QStringList parts, const char* folder, const char* name) {
        QTest::newRow(tag) << parts << QString::fromUtf8(folder) << QString::fromUtf8(name);
    };
    row("ordinary", {" Anna ", "Berg", "Bruchrechnen ", "7a", "Template_blatt.doc ", "PC01"},
        "Bruchrechnen/7a/2026-12-17/", "Anna_Berg_Bruchrechnen.doc");
    row("umlauts and blanks kept", {"Jörg", "Groß", "Mathe Übung", "5 b", "Template_x.ODT", "PC01"},
        "Mathe Übung/5 b/2026-12-17/", "Jörg_Groß_Mathe Übung.ODT");
    row("no worksheet", {"Anna", "Berg", "Lesen", "7a", "", "PC01"}, "Lesen/7a/2026-12-17/", "Anna_Berg_Lesen");
    row("climbing names", {"../../..", "..", "..", "../x", "Template_a.doc", "PC01"},
        "_/.._x/2026-12-17/", ".._.._.._.._...doc");
    row("separators and control characters", {"a\\b", "c\td", "e/f", "g\\h", "Template_a/b", "PC01"},
        "e_f/g_h/2026-12-17/", "a_b_c_d_e_f");
    row("no names: the PC's", {" ", "", "Lesen", "", "Template_a.txt", "PC07"}, "Lesen/_/2026-12-17/", "PC07_Lesen.txt");
    row("empty everything", {"", "", "", "", "", ""}, "_/_/2026-12-17/", "_");
}

void LessonsTest::resultsStayInsideTheTeachersFolder()
{
    QFETCH(QStringList, parts);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    using lessons::LessonResultsFolder;
    const QString root = fixture->main.DataDir + QStringLiteral("LessonResults/MEIER/");
    QCOMPARE(LessonResultsFolder::teacherRoot(fixture->main.DataDir, QStringLiteral("MEIER")), root);
    QCOMPARE(LessonResultsFolder::path(fixture->main.DataDir, QStringLiteral("MEIER"), parts[2], parts[3],
                 QDate(2026, 12, 17)),
        root + folder);
    QCOMPARE(LessonResultsFolder::resultName(parts[0], parts[1], parts[2], parts[4], parts[5]), name);
    QCOMPARE(LessonResultsFolder::resultName(QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("Bruchrechnen"),
                 QStringLiteral("Template_blatt.doc"), QStringLiteral("PC01"), true),
        QStringLiteral("Anna_Berg_Bruchrechnen_PC01.doc"));
    QCOMPARE(LessonResultsFolder::teacherRoot(fixture->main.DataDir, QStringLiteral("..")),
        fixture->main.DataDir + QStringLiteral("LessonResults/_/"));
    QVERIFY(LessonResultsFolder::path({}, QStringLiteral("MEIER"), parts[2], parts[3], QDate(2026, 12, 17)).isEmpty());
    QVERIFY(LessonResultsFolder::path(fixture->main.DataDir, QStringLiteral("MEIER"), parts[2], parts[3], QDate()).isEmpty());
}

QTEST_GUILESS_MAIN(LessonsTest)
#include "LessonsTest.moc"
