// The own data grid without its widget: layout files as bytes (round trips, hidden and unknown
// columns, missing keys, fonts, other grids' sections), where the files lie and which one is read,
// the rows and kinds of both engines, and the table model's sort, filter, groups and search.
#include "master/core/admin/GridLayout.h"
#include "master/core/admin/GridValues.h"
#include "master/core/admin/OptionsDataEx.h"
#include "master/core/admin/TZEMADODBGridLogic.h"

#include "common/AtomicFile.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace varnel;
using namespace varnel::master;
using namespace varnel::master::admin;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Rows of a small list: a text, an integer, a boolean, a date.
GridRows sampleRows()
{
    GridRows rows;
    rows.fields = QStringList{QStringLiteral("NAME"), QStringLiteral("COUNT"), QStringLiteral("OK"), QStringLiteral("DAY")};
    rows.kinds = {GridColumnKind::String, GridColumnKind::Integer, GridColumnKind::Boolean, GridColumnKind::Date};
    rows.sizes = {20, 10, 1, 10};
    const auto row = [](const char* name, int count, bool ok, const char* day) {
        return std::vector<QVariant>{QString::fromUtf8(name), count, ok, QString::fromLatin1(day)};
    };
    rows.rows = {row("Müller", 3, true, "2026-01-02"), row("abel", 10, false, "2025-12-31"),
        row("Zander", 3, false, "2026-03-04"), row("Bauer", 7, true, "2026-01-02")};
    return rows;
}

// The layout file the grid "Liste" writes for sampleRows() after its columns were built:
// byte for byte, CR LF, in key order.
const QByteArray BuiltLayout = QByteArrayLiteral(
    "[Liste\\Propertys\\Colors]\r\n"
    "GroupPanel=-2147483633\r\nHeader=-2147483633\r\nAutoSearchColor=16777215\r\nAutoSearchTextColor=0\r\n"
    "HighlightColor=16711680\r\nHighLightTextColor=16777215\r\nColor=16777215\r\nGridLineColor=-2147483633\r\n"
    "ArrowsColor=32768\r\n"
    "HeaderFontName=Ms Sans Serif\r\nHeaderFontSize=8\r\nHeaderFontColor=0\r\nHeaderFontStyle=\r\n"
    "FontName=MS Sans Serif\r\nFontSize=8\r\nFontColor=0\r\nFontStyle=\r\n"
    "[Liste\\Propertys\\Options]\r\n"
    "ShowGrid=1\r\nShowGroupPanel=0\r\nShowSummaryFooter=0\r\nShowIndicator=1\r\nFilterActive=0\r\n"
    "RowSeparatorLineWidth=1\r\nLookAndFeel=0\r\n"
    "[Liste\\Columns\\NAME]\r\n"
    "FieldName=NAME\r\nCaption=NAME\r\nBandIndex=0\r\nRowIndex=0\r\nColIndex=0\r\nVisible=1\r\nIndex=0\r\n"
    "Width=140\r\nSorted=1\r\nGroupIndex=-1\r\nFieldType=ftString\r\nMask= \r\nSummaryFooterField=\r\n"
    "SummaryFooterFormat=#,##\r\n"
    "[Liste\\Columns\\COUNT]\r\n"
    "FieldName=COUNT\r\nCaption=COUNT\r\nBandIndex=0\r\nRowIndex=0\r\nColIndex=1\r\nVisible=1\r\nIndex=1\r\n"
    "Width=70\r\nSorted=1\r\nGroupIndex=-1\r\nFieldType=ftInteger\r\nMask= \r\nSummaryFooterField=\r\n"
    "SummaryFooterFormat=#,##\r\n"
    "[Liste\\Columns\\OK]\r\n"
    "FieldName=OK\r\nCaption=OK\r\nBandIndex=0\r\nRowIndex=0\r\nColIndex=2\r\nVisible=1\r\nIndex=2\r\n"
    "Width=56\r\nSorted=1\r\nGroupIndex=-1\r\nFieldType=ftBoolean\r\nMask= \r\nSummaryFooterField=\r\n"
    "SummaryFooterFormat=#,##\r\n"
    "[Liste\\Columns\\DAY]\r\n"
    "FieldName=DAY\r\nCaption=DAY\r\nBandIndex=0\r\nRowIndex=0\r\nColIndex=3\r\nVisible=1\r\nIndex=3\r\n"
    "Width=70\r\nSorted=1\r\nGroupIndex=-1\r\nFieldType=ftDate\r\nMask= \r\nSummaryFooterField=\r\n"
    "SummaryFooterFormat=#,##\r\n");

// A hand-made file: NAME hidden, OK of an unknown kind, COUNT without "Sorted" and in front, DAY
// with out-of-range values, a column whose field the rows lack, a bold underlined header font
// already stored as bold, and a section of another grid that holds our prefix further in.
const QByteArray EditedLayout = QByteArrayLiteral(
    "[Liste\\Propertys\\Colors]\r\nHeaderFontName=Arial\r\nHeaderFontSize=12\r\nHeaderFontStyle=fsBold\r\n"
    "FontStyle=fsUnderline\r\n"
    "[Liste\\Propertys\\Options]\r\nShowGroupPanel=1\r\nRowSeparatorLineWidth=12\r\nLookAndFeel=7\r\n"
    "[Liste\\Columns\\NAME]\r\nFieldName=NAME\r\nCaption=Name\r\nVisible=0\r\nIndex=0\r\nFieldType=ftString\r\n"
    "[Liste\\Columns\\OK]\r\nFieldName=OK\r\nCaption=Gut\r\nVisible=1\r\nIndex=1\r\nFieldType=ftWideMemo\r\n"
    "[Liste\\Columns\\DAY]\r\nFieldName=DAY\r\nCaption=Tag\r\nVisible=1\r\nIndex=5\r\nWidth=-3\r\nSorted=9\r\n"
    "GroupIndex=-7\r\nFieldType=ftDate\r\n"
    "[Liste\\Columns\\COUNT]\r\nFieldName=COUNT\r\nCaption=Anzahl\r\nVisible=1\r\nIndex=2\r\nWidth=33\r\n"
    "FieldType=ftCurrency\r\nMask=,0.00 €;-,0.00 €\r\n"
    "[Liste\\Columns\\GONE]\r\nFieldName=GONE\r\nCaption=Weg\r\nVisible=1\r\nIndex=0\r\nFieldType=ftString\r\n"
    "[AndereListe\\Columns\\NAME]\r\nFieldName=NAME\r\nCaption=Fremd\r\nVisible=1\r\nFieldType=ftString\r\n");

QStringList captions(const GridLayout& layout)
{
    QStringList list;
    for (const GridColumn& c : layout.columns)
        list << c.Caption;
    return list;
}

} // namespace

class GridLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void builtColumnsAreWrittenByteForByteAndReadBack();
    void editedFileIsReadWithDefaultsAndKeptWhereNotShown();
    void headerFontWithoutAWordKeepsItsStoredStyle();
    void layoutFileChoice_data();
    void layoutFileChoice();
    void withoutDataFolderNoFileIsUsed();
    void loginNameNeverLeavesUserData_data();
    void loginNameNeverLeavesUserData();
    void windows1252FileIsRead();
    void defaultAndPersonalDefault();
    void dialogEditsChangeTheLayout();
    void modelSortsFiltersGroupsAndSearches();
    void valuesShowAsGermanTexts_data();
    void valuesShowAsGermanTexts();

private:
    QTemporaryDir data;
    int fixtures = 0;
    // A grid "Liste" of module MAIN for teacher T1 in a fresh data folder.
    std::unique_ptr<TZEMADODBGridLogic> freshGrid(QString* dataPath = nullptr)
    {
        const QString folder = data.filePath(QStringLiteral("d%1").arg(++fixtures));
        auto grid = std::make_unique<TZEMADODBGridLogic>();
        grid->setup(QStringLiteral("T1"), folder, QStringLiteral("MAIN"));
        if (dataPath)
            *dataPath = folder;
        return grid;
    }
};

void GridLayoutTest::builtColumnsAreWrittenByteForByteAndReadBack()
{
    QString folder;
    auto grid = freshGrid(&folder);
    grid->bind(QStringLiteral("Liste"), QStringLiteral("NAME"), sampleRows());
    const QString userFile = folder + QStringLiteral("/UserData/T1/MAINT1.dat");
    QCOMPARE(grid->OptionsDataEx.userLayoutFile(), userFile);
    QCOMPARE(readBytes(userFile), BuiltLayout);
    QCOMPARE(captions(grid->layout()), QStringList({"NAME", "COUNT", "OK", "DAY"}));

    // Read back by another grid of the same teacher: the same layout, written again unchanged.
    auto again = std::make_unique<TZEMADODBGridLogic>();
    again->setup(QStringLiteral("T1"), folder, QStringLiteral("MAIN"));
    again->bind(QStringLiteral("Liste"), QStringLiteral("NAME"), sampleRows());
    QCOMPARE(again->layout().columns.size(), std::size_t(4));
    QCOMPARE(again->layout().columns[2].Kind, GridColumnKind::Boolean);
    again->WriteLayout();
    QCOMPARE(readBytes(userFile), BuiltLayout);
}

void GridLayoutTest::editedFileIsReadWithDefaultsAndKeptWhereNotShown()
{
    QString folder;
    auto grid = freshGrid(&folder);
    const QString userFile = folder + QStringLiteral("/UserData/T1/MAINT1.dat");
    writeBytes(userFile, EditedLayout);
    grid->bind(QStringLiteral("Liste"), QStringLiteral("NAME"), sampleRows());

    const GridLayout& layout = grid->layout();
    // NAME hidden, OK unknown, GONE not in the rows, the other grid's NAME not ours.
    QCOMPARE(captions(layout), QStringList({"Anzahl", "Tag"}));
    const GridColumn& count = layout.columns[0];
    QCOMPARE(count.Sorted, SortState::Down); // no "Sorted": descending
    QCOMPARE(count.Kind, GridColumnKind::Currency);
    QCOMPARE(count.Mask, EuroMask);
    QCOMPARE(count.Width, 33);
    const GridColumn& day = layout.columns[1];
    QCOMPARE(day.Width, 0);
    QCOMPARE(day.Sorted, SortState::Down);
    QCOMPARE(day.GroupIndex, -1);
    QCOMPARE(layout.options.ShowGroupPanel, true);
    QCOMPARE(layout.options.RowSeparatorLineWidth, 1);
    QCOMPARE(layout.options.Look, LookAndFeel::Flat);
    QCOMPARE(layout.colors.HeaderFont.name, QStringLiteral("Arial"));
    QCOMPARE(layout.colors.HeaderFont.size, 12);
    QVERIFY(layout.colors.HeaderFont.bold);
    QVERIFY(!layout.colors.Font.bold && !layout.colors.Font.underline); // an unknown style is none
    QCOMPARE(layout.colors.AutoSearchColor, GridColor(0xFFFFFF));
    // Fewer columns than fields: the next read reads the file again.
    grid->ReadLayout();
    QCOMPARE(captions(grid->layout()), QStringList({"Anzahl", "Tag"}));

    grid->WriteLayout();
    const IniFile written = GridLayoutFile::load(userFile);
    // Sections the grid does not show stay as they were.
    QCOMPARE(written.readString("Liste\\Columns\\NAME", "Visible", "?"), std::string("0"));
    QCOMPARE(written.readString("Liste\\Columns\\OK", "FieldType", "?"), std::string("ftWideMemo"));
    QCOMPARE(written.readString("Liste\\Columns\\GONE", "Caption", "?"), std::string("Weg"));
    QCOMPARE(written.readString("AndereListe\\Columns\\NAME", "Caption", "?"), std::string("Fremd"));
    QCOMPARE(written.readString("Liste\\Columns\\COUNT", "Sorted", "?"), std::string("0"));
    QCOMPARE(written.readString("Liste\\Columns\\COUNT", "Mask", "?"), EuroMask.toStdString());
    const QByteArray text = QByteArray::fromStdString(written.text());
    const qsizetype daySection = text.indexOf("[Liste\\Columns\\DAY]");
    QVERIFY(text.mid(daySection, text.indexOf('[', daySection + 1) - daySection).contains("\r\nMask= \r\n"));
}

void GridLayoutTest::headerFontWithoutAWordKeepsItsStoredStyle()
{
    IniFile file = IniFile::parse("[G\\Propertys\\Colors]\r\nHeaderFontStyle=fsItalic\r\n");
    GridLayout layout;
    layout.colors.HeaderFont.bold = true;
    layout.colors.HeaderFont.underline = true;
    layout.colors.Font.bold = layout.colors.Font.italic = true;
    GridLayoutFile::write(file, QStringLiteral("G"), layout);
    QCOMPARE(file.readString("G\\Propertys\\Colors", "HeaderFontStyle", "?"), std::string("fsItalic"));
    QCOMPARE(file.readString("G\\Propertys\\Colors", "FontStyle", "?"), std::string("fsBold, fsItalic"));
}

void GridLayoutTest::layoutFileChoice_data()
{
    QTest::addColumn<QStringList>("present"); // files in the data folder before the grid is bound
    QTest::addColumn<QString>("captionShown");
    QTest::addColumn<QStringList>("afterwards");
    const QString user = QStringLiteral("UserData/T1/MAINT1.dat");
    const QString defaults = QStringLiteral("Default/MAINDefault.dat");
    const QString shipped = QStringLiteral("MAINDefault.dat");
    QTest::newRow("own file") << QStringList{user, defaults, shipped} << "aus UserData/T1/MAINT1.dat"
                              << QStringList{user, defaults, shipped};
    QTest::newRow("default copied") << QStringList{defaults, shipped} << "aus Default/MAINDefault.dat"
                                    << QStringList{user, defaults, shipped};
    QTest::newRow("shipped copied twice") << QStringList{shipped} << "aus MAINDefault.dat"
                                          << QStringList{user, defaults, shipped};
    QTest::newRow("shipped in other case") << QStringList{QStringLiteral("maindefault.dat")} << "aus maindefault.dat"
                                           << QStringList{user, defaults};
    QTest::newRow("built from the fields") << QStringList{} << "NAME" << QStringList{user};
}

void GridLayoutTest::layoutFileChoice()
{
    QFETCH(QStringList, present);
    QFETCH(QString, captionShown);
    QFETCH(QStringList, afterwards);
    QString folder;
    auto grid = freshGrid(&folder);
    for (const QString& name : present)
        writeBytes(folder + QLatin1Char('/') + name,
            "[Liste\\Columns\\NAME]\r\nFieldName=NAME\r\nCaption=aus " + name.toUtf8()
                + "\r\nVisible=1\r\nFieldType=ftString\r\n");
    grid->bind(QStringLiteral("Liste"), QStringLiteral("NAME"), sampleRows());
    QCOMPARE(grid->layout().columns.front().Caption, captionShown);
    for (const QString& name : afterwards)
        QVERIFY2(QFileInfo::exists(folder + QLatin1Char('/') + name), qPrintable(name));
}

void GridLayoutTest::withoutDataFolderNoFileIsUsed()
{
    QTemporaryDir cwd;
    const QString before = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    TZEMADODBGridLogic grid;
    grid.bind(QStringLiteral("Liste"), QStringLiteral("NAME"), sampleRows());
    QCOMPARE(grid.layout().columns.size(), std::size_t(4));
    grid.WriteLayout();
    QDir::setCurrent(before);
    QCOMPARE(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QVERIFY(!QFileInfo::exists(QStringLiteral("/.dat")));
    QVERIFY(grid.OptionsDataEx.userLayoutFile().isEmpty());
}

void GridLayoutTest::loginNameNeverLeavesUserData_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("file"); // below the data folder
    QTest::newRow("parent") << "../x" << "UserData/.._x/MAIN.._x.dat";
    QTest::newRow("dots") << ".." << "UserData/_../MAIN_...dat";
    QTest::newRow("absolute") << "/etc" << "UserData/_etc/MAIN_etc.dat";
    QTest::newRow("backslash") << "a\\..\\b" << "UserData/a_.._b/MAINa_.._b.dat";
    QTest::newRow("plain") << "T1" << "UserData/T1/MAINT1.dat";
}

void GridLayoutTest::loginNameNeverLeavesUserData()
{
    QFETCH(QString, login);
    QFETCH(QString, file);
    const QString folder = data.filePath(QStringLiteral("login%1").arg(++fixtures));
    TZEMADODBGridLogic grid;
    grid.setup(login, folder, QStringLiteral("MAIN"));
    grid.bind(QStringLiteral("Liste"), QStringLiteral("NAME"), sampleRows());
    QCOMPARE(grid.OptionsDataEx.userLayoutFile(), folder + QLatin1Char('/') + file);
    QVERIFY(QFileInfo::exists(folder + QLatin1Char('/') + file));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"Default", "UserData"}));
}

void GridLayoutTest::windows1252FileIsRead()
{
    QString folder;
    auto grid = freshGrid(&folder);
    writeBytes(folder + QStringLiteral("/UserData/T1/MAINT1.dat"),
        "[Liste\\Columns\\NAME]\r\nFieldName=NAME\r\nCaption=Sch\xFCler\r\nVisible=1\r\nFieldType=ftString\r\n");
    grid->bind(QStringLiteral("Liste"), QStringLiteral("NAME"), sampleRows());
    QCOMPARE(grid->layout().columns.front().Caption, QStringLiteral("Schüler"));
}

void GridLayoutTest::defaultAndPersonalDefault()
{
    QString folder;
    auto grid = freshGrid(&folder);
    grid->bind(QStringLiteral("Liste"), QStringLiteral("NAME"), sampleRows());
    grid->setColumnCaption(QStringLiteral("NAME"), QStringLiteral("Mein Name"));
    grid->WriteLayout();

    // Ctrl+Alt+F5: the personal default file, built from the fields the first time.
    grid->beginPersonalDefault();
    QCOMPARE(grid->propertyTitle(), QStringLiteral("Tabelle : Liste / Benutzer : Default"));
    QCOMPARE(grid->layout().columns.front().Caption, QStringLiteral("NAME"));
    grid->setColumnCaption(QStringLiteral("NAME"), QStringLiteral("Name"));
    grid->endPersonalDefault();
    QCOMPARE(grid->propertyTitle(), QStringLiteral("Tabelle : Liste / Benutzer : T1"));
    const QString personal = folder + QStringLiteral("/UserData/T1/MAINDefault.dat");
    QCOMPARE(GridLayoutFile::load(personal).readString("Liste\\Columns\\NAME", "Caption", "?"), std::string("Name"));
    QCOMPARE(GridLayoutFile::load(grid->OptionsDataEx.userLayoutFile()).readString("Liste\\Columns\\NAME", "Caption", "?"),
        std::string("Mein Name"));

    // "Standardeigenschaften setzen" makes the personal default the teacher's layout, also while
    // the grid shows a column per field.
    grid->ReadLayout();
    grid->setColumnCaption(QStringLiteral("NAME"), QStringLiteral("Mein Name"));
    grid->ApplyDefault();
    QCOMPARE(grid->layout().columns.front().Caption, QStringLiteral("Name"));
    QCOMPARE(GridLayoutFile::load(grid->OptionsDataEx.userLayoutFile()).readString("Liste\\Columns\\NAME", "Caption", "?"),
        std::string("Name"));
}

void GridLayoutTest::dialogEditsChangeTheLayout()
{
    auto grid = freshGrid();
    grid->bind(QStringLiteral("Liste"), QStringLiteral("NAME"), sampleRows());
    grid->setColumnKind(QStringLiteral("COUNT"), QStringLiteral("Betrag"), GridColumnKind::Currency, EuroMask);
    QCOMPARE(captions(grid->layout()), QStringList({"NAME", "OK", "DAY", "Betrag"})); // moved to the end
    QCOMPARE(grid->layout().columns.back().Index, 3);
    grid->setColumnMask(QStringLiteral("COUNT"), QStringLiteral(",0.0 Stk"));
    QCOMPARE(grid->model().text(0, 3), QStringLiteral("3,0 Stk"));
    grid->setColumnVisible(QStringLiteral("OK"), false);
    grid->WriteLayout();
    grid->ReadLayout(true);
    QCOMPARE(captions(grid->layout()), QStringList({"NAME", "DAY", "Betrag"}));
    QCOMPARE(grid->layout().column(QStringLiteral("COUNT"))->Mask, QStringLiteral(",0.0 Stk"));

    grid->moveColumns({2, 0, 1});
    grid->resizeColumn(0, 99);
    QCOMPARE(captions(grid->layout()), QStringList({"Betrag", "NAME", "DAY"}));
    grid->WriteLayout();
    grid->ReadLayout(true);
    QCOMPARE(captions(grid->layout()), QStringList({"Betrag", "NAME", "DAY"}));
    QCOMPARE(grid->layout().columns.front().Width, 99);

    grid->setShowSummaryFooter(true);
    QCOMPARE(grid->layout().columns.front().SummaryFooterFormat, QStringLiteral("Anzahl : #,##"));
    QCOMPARE(grid->layout().columns.front().SummaryFooterField, QStringLiteral("COUNT"));
}

void GridLayoutTest::modelSortsFiltersGroupsAndSearches()
{
    auto grid = freshGrid();
    GridModel& model = grid->model();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid->bind(QStringLiteral("Liste"), QStringLiteral("NAME"), sampleRows());
    const auto column = [&](int c) {
        QStringList texts;
        for (int row : model.dataRows())
            texts << model.text(row, c);
        return texts;
    };
    QCOMPARE(column(0), QStringList({"Müller", "abel", "Zander", "Bauer"}));
    QCOMPARE(model.data(model.index(0, 2), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("02.01.2026"));

    grid->sortByColumn(0, false); // ascending, without regard to case
    QCOMPARE(column(0), QStringList({"abel", "Bauer", "Müller", "Zander"}));
    grid->sortByColumn(0, false); // turned round
    QCOMPARE(column(0), QStringList({"Zander", "Müller", "Bauer", "abel"}));
    grid->sortByColumn(1, false); // numbers as numbers
    QCOMPARE(column(1), QStringList({"3", "3", "7", "10"}));
    grid->sortByColumn(3, true); // then by day
    QCOMPARE(column(0), QStringList({"Müller", "Zander", "Bauer", "abel"}));

    grid->groupByColumn(2, true);
    QCOMPARE(model.rowCount(), 6);
    QVERIFY(model.isGroupHeader(0));
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("OK : 0"));
    QCOMPARE(column(0), QStringList({"Zander", "abel", "Müller", "Bauer"}));
    QCOMPARE(model.findIncremental(0, QStringLiteral("b"), 0), 5);
    QCOMPARE(model.findIncremental(0, QStringLiteral("MÜ"), 0), 4);
    QCOMPARE(model.findIncremental(0, QStringLiteral("x"), 0), -1);
    QCOMPARE(model.rowOfKey(QStringLiteral("NAME"), QStringLiteral("abel")), 2);
    grid->groupByColumn(2, false);
    QCOMPARE(model.rowCount(), 4);

    model.setColumnFilter(0, QStringLiteral("er"));
    QCOMPARE(model.rowCount(), 4); // the filter is off
    grid->setOptions([&] {
        GridOptions o = grid->layout().options;
        o.FilterActive = true;
        return o;
    }());
    QCOMPARE(column(0), QStringList({"Müller", "Zander", "Bauer"}));
}

void GridLayoutTest::valuesShowAsGermanTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("float") << int(GridColumnKind::Currency) << FloatMask << QVariant(1234567.891) << "1.234.567,89";
    QTest::newRow("negative euro") << int(GridColumnKind::Currency) << EuroMask << QVariant(-1234.5) << "-1.234,50 €";
    QTest::newRow("stored default") << int(GridColumnKind::Currency) << StoredMaskDefault << QVariant(2.5) << "2,500";
    QTest::newRow("date text") << int(GridColumnKind::Date) << QString() << QVariant("2026-12-17") << "17.12.2026";
    QTest::newRow("stamp") << int(GridColumnKind::DateTime) << QString() << QVariant("2026-12-17 08:05:09")
                           << "17.12.2026 08:05:09";
    QTest::newRow("boolean text") << int(GridColumnKind::Boolean) << QString() << QVariant("1") << "1";
    QTest::newRow("not a number") << int(GridColumnKind::Integer) << QString() << QVariant("abc") << "abc";
    QTest::newRow("empty") << int(GridColumnKind::Date) << QString() << QVariant() << "";
}

void GridLayoutTest::valuesShowAsGermanTexts()
{
    QFETCH(int, kind);
    QFETCH(QString, mask);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(displayText(GridColumnKind(kind), mask, value), text);
}

QTEST_GUILESS_MAIN(GridLayoutTest)
#include "GridLayoutTest.moc"
