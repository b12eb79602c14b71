// Teacher accounts without windows, on SQLite and on PostgreSQL: who sees which accounts, what
// the account dialog stores (upper case, the password's stand-in, refused duplicates, a failed
// save that keeps what was typed), the shipped layout, and the grid's kinds from the schema.
#include "master/core/admin/ShippedLayouts.h"
#include "master/core/admin/TUserDlgLogic.h"
#include "master/core/admin/TUsersLogic.h"
#include "master/core/admin/TZEMADODBGridLogic.h"
#include "master/tests/support/GridColumn.h"
#include "master/tests/support/MasterFixture.h"

#include "common/PasswordHash.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace varnel;
using namespace varnel::master;
using namespace varnel::master::admin;
using varnel::master::test::MasterFixture;

namespace {

const QString Teacher = QStringLiteral("{00000000-0000-0000-0000-00000000AAAA}");

} // namespace

class TeacherAccountsTest : public test::BothEnginesTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { fixture.reset(); }

    void administratorSeesEveryAccountTeacherHisOwn();
    void shippedLayoutShowsGermanCaptionsAndHidesIdents();
    void newAccountIsStoredInUpperCaseWithAHash();
    void standInKeepsThePasswordTypedOneReplacesIt();
    void duplicateLoginNamesAreRefusedAlsoOnChange();
    void missingFieldsAndNoKeepTheDialogOpen();
    void failedSaveKeepsWhatWasTyped();
    void deleteIsOfferedToTheAdministratorButNotForHimself();
    void kindsComeFromTheSchema();

private:
    void signIn(const QString& ident);
    QString addAccount(const QString& login, const QString& password, const QString& full, const QString& ident = {});
    std::unique_ptr<MasterFixture> fixture;
    std::unique_ptr<TZEMADODBGridLogic> grid;
};

void TeacherAccountsTest::init()
{
    QFETCH_GLOBAL(QString, engine);
    fixture = std::make_unique<MasterFixture>(engines.scratchFor(engine));
    fixture->main.DataDir = fixture->home.filePath(QStringLiteral("Daten/"));
    QVERIFY(fixture->main.CreateAdministrator(QStringLiteral("CHEF"), QStringLiteral("GEHEIM")));
    addAccount(QStringLiteral("MEIER"), QStringLiteral("M"), QStringLiteral("Eva Meier"), Teacher);
    addAccount(QStringLiteral("ABEL"), QStringLiteral("A"), QStringLiteral("Kai Abel"));
    grid = std::make_unique<TZEMADODBGridLogic>();
}

void TeacherAccountsTest::signIn(const QString& ident)
{
    QVERIFY(fixture->main.Users().Load(ident));
    fixture->main.SignedInUser = fixture->main.Users().User;
}

QString TeacherAccountsTest::addAccount(const QString& login, const QString& password, const QString& full, const QString& ident)
{
    db::TUsers& holder = fixture->main.Users();
    holder.User = {};
    holder.User.USR_LOGINNAME = login;
    holder.User.USR_FULLNAME = full;
    holder.SetPassword(password);
    if (!holder.Add(ident))
        return {};
    return holder.User.USR_IDENT;
}

void TeacherAccountsTest::administratorSeesEveryAccountTeacherHisOwn()
{
    signIn(fixture->main.AdminIdent);
    TUsersLogic admin(fixture->main, *grid);
    QAbstractItemModelTester tester(&grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    admin.RefreshUsers({});
    QVERIFY(admin.canCreate());
    QCOMPARE(test::gridColumn(grid->model(), QStringLiteral("USR_LOGINNAME")), QStringList({"ABEL", "CHEF", "MEIER"}));
    QVERIFY(!grid->model().rows().fields.contains(QStringLiteral("USR_PASSWORD")));
    QVERIFY(grid->OptionsDataEx.userLayoutFile().endsWith(QStringLiteral("Daten/UserData/CHEF/MAINCHEF.dat")));

    signIn(Teacher);
    TZEMADODBGridLogic teacherGrid;
    TUsersLogic teacher(fixture->main, teacherGrid);
    QCOMPARE(teacher.RefreshUsers({}), 0);
    QVERIFY(!teacher.canCreate());
    QVERIFY(!teacher.canDelete(0));
    QCOMPARE(test::gridColumn(teacherGrid.model(), QStringLiteral("USR_LOGINNAME")), QStringList({"MEIER"}));
    QSignalSpy asked(&teacher, &TUsersLogic::userDialogRequested);
    teacher.NewDialog();
    QCOMPARE(asked.size(), 0);
    QVERIFY(teacher.EditDialog(0));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).at(0).toInt(), 2);
    QCOMPARE(fixture->main.Users().User.USR_LOGINNAME, QStringLiteral("MEIER"));
}

void TeacherAccountsTest::shippedLayoutShowsGermanCaptionsAndHidesIdents()
{
    signIn(fixture->main.AdminIdent);
    TUsersLogic admin(fixture->main, *grid);
    QVERIFY(QFileInfo::exists(fixture->main.DataDir + QStringLiteral("MAINDefault.dat")));
    admin.RefreshUsers({});
    QStringList captions;
    for (const GridColumn& c : grid->layout().columns)
        captions << c.Caption;
    QCOMPARE(captions, QStringList({"Benutzername", "Voller Name", "Angelegt am", "Geändert am"}));
    QVERIFY(QFileInfo::exists(fixture->main.DataDir + QStringLiteral("Default/MAINDefault.dat")));
    // The current row is found again by its ident after a refresh.
    const int meier = grid->model().rowOfKey(QStringLiteral("USR_IDENT"), Teacher);
    QCOMPARE(admin.RefreshUsers(Teacher), meier);
}

void TeacherAccountsTest::newAccountIsStoredInUpperCaseWithAHash()
{
    signIn(fixture->main.AdminIdent);
    TUserDlgLogic dialog(fixture->main);
    dialog.open(1, {});
    QCOMPARE(dialog.header(), QStringLiteral("Neuanlage...  "));
    dialog.setLoginName(QStringLiteral("abc"));
    dialog.setPassword(QStringLiteral("pass wort"));
    dialog.setFullName(QStringLiteral("Anna Beck"));
    QCOMPARE(dialog.loginName(), QStringLiteral("ABC"));
    QVERIFY(dialog.Save());
    QVERIFY(dialog.saved());
    QCOMPARE(dialog.header(), QStringLiteral("Ändern...  "));
    QCOMPARE(fixture->prompt.questions, QStringList({"Änderungen speichern?"}));
    const QString ident = fixture->main.Users().FindSignIn(QStringLiteral("ABC"), QStringLiteral("PASS WORT"));
    QVERIFY(!ident.isEmpty());
    QVERIFY(fixture->main.Users().Load(ident));
    QCOMPARE(fixture->main.Users().User.USR_USERID, QStringLiteral("SYSTEM"));
    QVERIFY(!fixture->main.Users().User.USR_PASSWORD.contains(QStringLiteral("PASS")));
    // Nothing changed since: closing asks nothing.
    QVERIFY(dialog.Close());
    QCOMPARE(fixture->prompt.questions.size(), 1);
}

void TeacherAccountsTest::standInKeepsThePasswordTypedOneReplacesIt()
{
    signIn(Teacher);
    TUserDlgLogic dialog(fixture->main);
    dialog.open(2, Teacher);
    QCOMPARE(dialog.loginName(), QStringLiteral("MEIER"));
    QCOMPARE(dialog.password(), TUserDlgLogic::PasswordStandIn);
    QVERIFY(!dialog.password().contains(QLatin1Char('$')));
    dialog.setFullName(QStringLiteral("Eva Meier-Roth"));
    QVERIFY(dialog.Close());
    QVERIFY(dialog.saved());
    QCOMPARE(fixture->main.Users().FindSignIn(QStringLiteral("MEIER"), QStringLiteral("M")), Teacher);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM USERS_A WHERE USR_IDENT = ?"), {Teacher}), 1);

    dialog.open(2, Teacher);
    QCOMPARE(dialog.fullName(), QStringLiteral("Eva Meier-Roth"));
    dialog.setPassword(QStringLiteral("neu"));
    QVERIFY(dialog.Save());
    QCOMPARE(fixture->main.Users().FindSignIn(QStringLiteral("MEIER"), QStringLiteral("M")), QString());
    QCOMPARE(fixture->main.Users().FindSignIn(QStringLiteral("MEIER"), QStringLiteral("NEU")), Teacher);
}

void TeacherAccountsTest::duplicateLoginNamesAreRefusedAlsoOnChange()
{
    signIn(fixture->main.AdminIdent);
    TUserDlgLogic dialog(fixture->main);
    dialog.open(1, {});
    dialog.setLoginName(QStringLiteral("meier"));
    dialog.setPassword(QStringLiteral("x"));
    dialog.setFullName(QStringLiteral("Zweiter Meier"));
    QVERIFY(!dialog.Save());
    QCOMPARE(dialog.mode(), 1);
    QCOMPARE(fixture->prompt.informations.last(), db::DuplicateMessage);

    dialog.open(2, Teacher);
    dialog.setLoginName(QStringLiteral("abel"));
    QVERIFY(!dialog.Close());
    QCOMPARE(dialog.focus(), TUserDlgLogic::Field::LoginName);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM USERS WHERE USR_LOGINNAME = 'ABEL'")), 1);
    // Keeping the own login name is no duplicate.
    dialog.setLoginName(QStringLiteral("MEIER"));
    dialog.setFullName(QStringLiteral("Eva"));
    QVERIFY(dialog.Close());
}

void TeacherAccountsTest::missingFieldsAndNoKeepTheDialogOpen()
{
    signIn(fixture->main.AdminIdent);
    TUserDlgLogic dialog(fixture->main);
    dialog.open(1, {});
    dialog.setLoginName(QStringLiteral("neu"));
    QVERIFY(!dialog.Save());
    QCOMPARE(fixture->prompt.informations.last(), TUserDlgLogic::PasswordMissing);
    QCOMPARE(dialog.focus(), TUserDlgLogic::Field::Password);
    dialog.setPassword(QStringLiteral("p"));
    QVERIFY(!dialog.Save());
    QCOMPARE(fixture->prompt.informations.last(), TUserDlgLogic::FullNameMissing);
    fixture->prompt.answer = false; // "Änderungen speichern?" No: closes, nothing stored
    QVERIFY(dialog.Close());
    QVERIFY(!dialog.saved());
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM USERS")), 3);
}

void TeacherAccountsTest::failedSaveKeepsWhatWasTyped()
{
    signIn(fixture->main.AdminIdent);
    TUserDlgLogic dialog(fixture->main);
    dialog.open(1, {});
    dialog.setLoginName(QStringLiteral("neu"));
    dialog.setPassword(QStringLiteral("p"));
    dialog.setFullName(QStringLiteral("Neu"));
    fixture->db().execute(QStringLiteral("DROP TABLE USERS_A"));
    fixture->db().execute(QStringLiteral("ALTER TABLE USERS RENAME TO USERS_OLD"));
    QVERIFY(!dialog.Save());
    QCOMPARE(dialog.mode(), 1);
    QCOMPARE(dialog.loginName(), QStringLiteral("NEU"));
    QVERIFY(dialog.changed());
    QCOMPARE(fixture->prompt.errors.size(), 1);
}

void TeacherAccountsTest::deleteIsOfferedToTheAdministratorButNotForHimself()
{
    signIn(fixture->main.AdminIdent);
    TUsersLogic admin(fixture->main, *grid);
    admin.RefreshUsers({});
    const int own = grid->model().rowOfKey(QStringLiteral("USR_IDENT"), fixture->main.AdminIdent);
    const int other = grid->model().rowOfKey(QStringLiteral("USR_IDENT"), Teacher);
    QVERIFY(!admin.canDelete(own));
    QVERIFY(!admin.Delete(own));
    QVERIFY(admin.canDelete(other));
    fixture->prompt.answer = false;
    QVERIFY(!admin.Delete(other));
    fixture->prompt.answer = true;
    QVERIFY(admin.Delete(other));
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM USERS_A WHERE USR_IDENT = ?"), {Teacher}), 1);
    QCOMPARE(fixture->count(QStringLiteral("SELECT COUNT(*) FROM USERS")), 2);
}

void TeacherAccountsTest::kindsComeFromTheSchema()
{
    fixture->db().execute(QStringLiteral("INSERT INTO STUDENTS (STD_LFDNR, STD_FIRSTNAME, STD_LASTNAME, STD_DATE) VALUES (?, ?, ?, ?)"),
        {QStringLiteral("S1"), QStringLiteral("Jörg"), QStringLiteral("Ähre"), QDate(2010, 5, 6)});
    QSqlQuery students = fixture->db().query(QStringLiteral("SELECT STD_LFDNR, STD_DATE, (SELECT COUNT(*) FROM USERS) AS N FROM STUDENTS"));
    const GridRows rows = GridRows::fromQuery(students);
    QCOMPARE(rows.fields, QStringList({"STD_LFDNR", "STD_DATE", "N"}));
    QCOMPARE(rows.kinds, (std::vector<GridColumnKind>{GridColumnKind::String, GridColumnKind::Date, GridColumnKind::Integer}));
    grid->bind(QStringLiteral("Schueler"), QStringLiteral("STD_LFDNR"), rows);
    QCOMPARE(grid->model().text(0, 1), QStringLiteral("06.05.2010"));
    QCOMPARE(grid->model().text(0, 2), QStringLiteral("3"));
    QSqlQuery profiles = fixture->db().query(QStringLiteral("SELECT ROL_PUBLIC, ROL_IS_ALTTAB FROM ROULES"));
    QCOMPARE(GridRows::fromQuery(profiles).kinds, (std::vector<GridColumnKind>{GridColumnKind::Boolean, GridColumnKind::Boolean}));
}

QTEST_GUILESS_MAIN(TeacherAccountsTest)
#include "TeacherAccountsTest.moc"
