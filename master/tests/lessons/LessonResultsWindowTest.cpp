// The results tools' folder dialog, offscreen: "Exportieren" asks with Qt's folder dialog under
// its title, and the folder chosen there receives the distribution's results.
#include "master/core/lessons/LessonResultsFolder.h"
#include "master/tests/support/MasterFixture.h"
#include "master/tests/support/Seed.h"
#include "master/ui/lessons/LessonResultsWindows.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace varnel::master;
using namespace varnel::master::lessons;
namespace seed = varnel::master::test::seed;

class LessonResultsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void exportAsksForTheFolderAndCopiesThere();
};

void LessonResultsWindowTest::exportAsksForTheFolderAndCopiesThere()
{
    test::MasterFixture fixture(nullptr);
    fixture.useDataFolder(QStringLiteral("CHEF"));
    const QString distribution = QStringLiteral("{30000000-0000-0000-0000-000000000128}");
    QVariantList values(29);
    values[0] = distribution;
    values[3] = QStringLiteral("Bruchrechnen");
    values[24] = QStringLiteral("7a");
    values[26] = QDate(2026, 12, 10);
    seed::distribution(fixture.db(), values);
    const QString results = LessonResultsFolder::path(
        fixture.main.DataDir, QStringLiteral("CHEF"), QStringLiteral("Bruchrechnen"), QStringLiteral("7a"), QDate(2026, 12, 10));
    QVERIFY(QDir().mkpath(results));
    QFile result(results + QStringLiteral("Anna_Berg_Bruchrechnen.doc"));
    QVERIFY(result.open(QIODevice::WriteOnly) && result.write("Anna") == 4);
    result.close();

    QWidget owner;
    LessonResultsWindows windows(fixture.main, &owner);
    LessonTreeRow row;
    row.level = LessonRowLevel::Distribution;
    row.ident = distribution;
    windows.tools().run(LessonTool::ExportResults, row);
    QFileDialog* dialog = windows.folderDialog();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), LessonResultsTools::ExportFolderTitle);
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);

    QTemporaryDir chosen;
    emit dialog->fileSelected(chosen.path());
    QVERIFY(QFile::exists(chosen.path() + QStringLiteral("/LessonResults/CHEF/Bruchrechnen/7a/2026-12-10/Anna_Berg_Bruchrechnen.doc")));
    QCOMPARE(fixture.prompt.informations.size(), 1);
}

QTEST_MAIN(LessonResultsWindowTest)
#include "LessonResultsWindowTest.moc"
