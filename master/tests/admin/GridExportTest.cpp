// Exports and print of the own data grid, read back by real programs: LibreOffice converts the
// four exports to CSV and the print file to PDF (pdftotext reads it), and `gio open` hands the
// print file to the desktop's default application, here a recorder under a private XDG config.
#include "master/core/admin/GridExport.h"
#include "master/core/admin/GridPrinter.h"
#include "master/core/admin/TZEMADODBGridLogic.h"
#include "master/tests/TestDatabases.h"

#include "platform/DesktopHelpOpener.h"
#include "platform/DesktopProgramStarter.h"
#include "platform/UserSessionLauncher.h"
#include "platform/testing/RecordingProgramStarter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace varnel;
using namespace varnel::master;
using namespace varnel::master::admin;

namespace {

// Texts that every format must carry through: umlauts, the separator, quotes, markup, a line break.
GridRows trickyRows()
{
    GridRows rows;
    rows.fields = QStringList{QStringLiteral("NAME"), QStringLiteral("NOTE"), QStringLiteral("COUNT"), QStringLiteral("OK")};
    rows.kinds = {GridColumnKind::String, GridColumnKind::String, GridColumnKind::Integer, GridColumnKind::Boolean};
    rows.sizes = {20, 20, 5, 1};
    rows.rows = {{QStringLiteral("Jürgen Öß"), QStringLiteral("a;b"), 12, true},
        {QStringLiteral("\"Zitat\""), QStringLiteral("<b>fett</b> & mehr"), -3, false},
        {QStringLiteral("Zeile"), QStringLiteral("eins\r\nzwei"), QVariant(), true}};
    return rows;
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// LibreOffice without a display, with a profile of its own; false when it is not installed.
bool soffice(const QString& profile, const QStringList& arguments, QString* output = nullptr)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (program.isEmpty())
        return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, QStringList{QStringLiteral("-env:UserInstallation=file://") + profile,
                               QStringLiteral("--headless"), QStringLiteral("--norestore")}
            + arguments);
    const bool finished = process.waitForFinished(180000);
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return finished && process.exitCode() == 0;
}

// CSV as LibreOffice writes it with ";" and UTF-8: one list of fields per row (quoted fields may
// hold ";" and line breaks).
QList<QStringList> csvRows(const QByteArray& bytes)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    const QString text = QString::fromUtf8(bytes);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(';')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

} // namespace

class GridExportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void textExportIsUtf8WithBomCrLfAndQuotes();
    void htmlAndXmlEscapeEveryText();
    void exportsHoldTheShownColumnsInOrder();
    void libreOfficeReadsEveryFormatBack();
    void printOpensTheWorkbookOnce();
    void printRefusesWhileTheFileIsOpen();
    void printReportsAStarterThatFails();
    void printReportsAnUnwritableFile();
    void gioOpensThePrintFileWithTheDefaultApplication();
    void printWithoutASpreadsheetProgramTellsTheTeacher();
    void helpWithoutABrowserTellsTheTeacher();
    void printFileBecomesAPdfWithEveryRow();

private:
    QTemporaryDir dir;
    TZEMADODBGridLogic grid;
    test::ScriptedPrompt prompt;
    QString profile;
};

void GridExportTest::initTestCase()
{
    QVERIFY(dir.isValid());
    grid.bind(QStringLiteral("Liste"), QStringLiteral("NAME"), trickyRows());
    grid.setColumnCaption(QStringLiteral("NAME"), QStringLiteral("Schüler; Name"));
    profile = dir.filePath(QStringLiteral("lo-profile"));
}

void GridExportTest::textExportIsUtf8WithBomCrLfAndQuotes()
{
    const QByteArray expected = QByteArrayLiteral("\xEF\xBB\xBF")
        + QStringLiteral("\"Schüler; Name\";NOTE;COUNT;OK\r\n"
                         "Jürgen Öß;\"a;b\";12;1\r\n"
                         "\"\"\"Zitat\"\"\";<b>fett</b> & mehr;-3;0\r\n"
                         "Zeile;\"eins\r\nzwei\";;1\r\n")
              .toUtf8();
    QCOMPARE(textExport(ExportTable::fromModel(grid.model())), expected);
}

void GridExportTest::htmlAndXmlEscapeEveryText()
{
    const ExportTable table = ExportTable::fromModel(grid.model());
    const QByteArray html = htmlExport(table);
    QVERIFY(html.contains("<meta charset=\"utf-8\">"));
    QVERIFY(html.contains(QStringLiteral("<td>&lt;b&gt;fett&lt;/b&gt; &amp; mehr</td>").toUtf8()));
    QVERIFY(html.contains(QStringLiteral("<td>&quot;Zitat&quot;</td>").toUtf8()));
    QCOMPARE(html.count("<table"), 1);
    const QByteArray xml = xmlExport(table);
    QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QVERIFY(xml.contains("<Data ss:Type=\"Number\">12</Data>"));
    QVERIFY(xml.contains("<Data ss:Type=\"Boolean\">1</Data>"));
    QVERIFY(xml.contains("&lt;b&gt;fett&lt;/b&gt; &amp; mehr"));
    QVERIFY(xml.contains("eins&#13;&#10;zwei"));
}

void GridExportTest::exportsHoldTheShownColumnsInOrder()
{
    TZEMADODBGridLogic other;
    other.bind(QStringLiteral("Liste"), QStringLiteral("NAME"), trickyRows());
    other.moveColumns({2, 0, 1, 3});
    other.setColumnVisible(QStringLiteral("NOTE"), false);
    other.sortByColumn(0, false);
    const ExportTable table = ExportTable::fromModel(other.model());
    QCOMPARE(table.captions, QStringList({"COUNT", "NAME", "OK"}));
    QCOMPARE(table.values.size(), std::size_t(3));
    QCOMPARE(table.texts[0][1], QStringLiteral("Zeile")); // the empty count first
    QCOMPARE(table.values[1][0], QVariant(qlonglong(-3)));
}

void GridExportTest::libreOfficeReadsEveryFormatBack()
{
    const ExportTable table = ExportTable::fromModel(grid.model());
    const QString folder = dir.filePath(QStringLiteral("exports"));
    QDir().mkpath(folder);
    // Names as typed: the workbook under ".XLS" too.
    const QString files[] = {folder + QStringLiteral("/liste.XLS"), folder + QStringLiteral("/liste2.XML"),
        folder + QStringLiteral("/liste3.HTML"), folder + QStringLiteral("/liste4.TXT")};
    exportTable(ExportFormat::Excel, table, files[0]);
    exportTable(ExportFormat::Xml, table, files[1]);
    exportTable(ExportFormat::Html, table, files[2]);
    exportTable(ExportFormat::Text, table, files[3]);
    QVERIFY(readBytes(files[0]).startsWith("PK")); // an Office Open XML workbook
    QVERIFY(QDir(folder).entryList(QStringList{QStringLiteral(".*.part")}, QDir::Hidden | QDir::Files).isEmpty());

    const QString csv = QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1");
    const QString out = dir.filePath(QStringLiteral("csv"));
    QString log;
    // The spreadsheets in one run; HTML and text need an import filter each.
    QVERIFY2(soffice(profile, {QStringLiteral("--convert-to"), csv, QStringLiteral("--outdir"), out, files[0], files[1]}, &log), qPrintable(log));
    QVERIFY2(soffice(profile, {QStringLiteral("--infilter=calc_HTML_WebQuery"), QStringLiteral("--convert-to"), csv,
                              QStringLiteral("--outdir"), out, files[2]}, &log), qPrintable(log));
    QVERIFY2(soffice(profile, {QStringLiteral("--infilter=Text - txt - csv (StarCalc):59,34,76,1"), QStringLiteral("--convert-to"), csv,
                              QStringLiteral("--outdir"), out, files[3]}, &log), qPrintable(log));

    for (const QString& name : {QStringLiteral("liste"), QStringLiteral("liste2"), QStringLiteral("liste3"), QStringLiteral("liste4")}) {
        const QList<QStringList> rows = csvRows(readBytes(out + QLatin1Char('/') + name + QStringLiteral(".csv")));
        QVERIFY2(rows.size() == 4, qPrintable(name + QStringLiteral(": ") + QString::number(rows.size()) + QStringLiteral(" rows")));
        QCOMPARE(rows[0].mid(0, 2), QStringList({"Schüler; Name", "NOTE"}));
        QCOMPARE(rows[1].mid(0, 3), QStringList({"Jürgen Öß", "a;b", "12"}));
        QCOMPARE(rows[2].mid(0, 3), QStringList({"\"Zitat\"", "<b>fett</b> & mehr", "-3"}));
        QCOMPARE(rows[3].at(0), QStringLiteral("Zeile"));
        QVERIFY2(rows[3].at(1).startsWith(QStringLiteral("eins")) && rows[3].at(1).contains(QStringLiteral("zwei")),
            qPrintable(name + QStringLiteral(": ") + rows[3].at(1)));
    }
}

void GridExportTest::printOpensTheWorkbookOnce()
{
    const QString data = dir.filePath(QStringLiteral("print1"));
    QDir().mkpath(data);
    testing::RecordingProgramStarter starter;
    GridPrinter printer(starter, prompt);
    QVERIFY(printer.Print(grid.model(), data));
    const QString file = data + QStringLiteral("/PrintOut.XLS");
    QCOMPARE(starter.opened, std::vector<std::string>{file.toStdString()});
    QVERIFY(readBytes(file).startsWith("PK"));
    QVERIFY(prompt.errors.isEmpty());
}

void GridExportTest::printRefusesWhileTheFileIsOpen()
{
    const QString data = dir.filePath(QStringLiteral("print2"));
    QDir().mkpath(data);
    QFile lock(data + QStringLiteral("/.~lock.PrintOut.XLS#"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    testing::RecordingProgramStarter starter;
    prompt.errors.clear();
    QVERIFY(!GridPrinter(starter, prompt).Print(grid.model(), data));
    QVERIFY(starter.opened.empty());
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("/PrintOut.XLS")));
    QCOMPARE(prompt.errors.size(), 1);
    QVERIFY(prompt.errors.first().startsWith(GridPrinter::ExportFailedMessage));
}

void GridExportTest::printReportsAStarterThatFails()
{
    const QString data = dir.filePath(QStringLiteral("print3"));
    QDir().mkpath(data);
    testing::RecordingProgramStarter starter;
    starter.failing.insert((data + QStringLiteral("/PrintOut.XLS")).toStdString());
    prompt.errors.clear();
    QVERIFY(!GridPrinter(starter, prompt).Print(grid.model(), data));
    QCOMPARE(prompt.errors.size(), 1);
    QVERIFY(prompt.errors.first().startsWith(GridPrinter::OpenFailedMessage));
    QVERIFY(prompt.errors.first().endsWith(QStringLiteral("/PrintOut.XLS")));
}

void GridExportTest::printReportsAnUnwritableFile()
{
    testing::RecordingProgramStarter starter;
    prompt.errors.clear();
    QVERIFY(!GridPrinter(starter, prompt).Print(grid.model(), dir.filePath(QStringLiteral("no/such/folder"))));
    QVERIFY(!GridPrinter(starter, prompt).Print(grid.model(), QString()));
    QCOMPARE(prompt.errors.size(), 2);
    QVERIFY(prompt.errors.at(0).startsWith(GridPrinter::ExportFailedMessage));
    QVERIFY(starter.opened.empty());
}

void GridExportTest::gioOpensThePrintFileWithTheDefaultApplication()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
        QSKIP("gio is missing (libglib2.0-bin)");
    const QString root = dir.filePath(QStringLiteral("xdg"));
    const QString record = root + QStringLiteral("/opened.txt");
    QDir().mkpath(root + QStringLiteral("/config"));
    QDir().mkpath(root + QStringLiteral("/data/applications"));
    const QString recorder = root + QStringLiteral("/recorder.sh");
    {
        QFile script(recorder);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.toUtf8() + "'\n");
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QFile entry(root + QStringLiteral("/data/applications/varnel-recorder.desktop"));
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + recorder.toUtf8()
        + " %f\nMimeType=application/vnd.ms-excel;application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;"
          "application/zip;\n");
    entry.close();
    QFile mimeapps(root + QStringLiteral("/config/mimeapps.list"));
    QVERIFY(mimeapps.open(QIODevice::WriteOnly));
    mimeapps.write("[Default Applications]\napplication/vnd.ms-excel=varnel-recorder.desktop\n"
                   "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet=varnel-recorder.desktop\n"
                   "application/zip=varnel-recorder.desktop\n");
    mimeapps.close();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(root + QStringLiteral("/data")) + ":/usr/share");

    const QString data = dir.filePath(QStringLiteral("print4"));
    QDir().mkpath(data);
    UserSessionLauncher teacher(PupilSession::current(), {}, {}, true); // this test's user and environment
    DesktopProgramStarter starter(teacher);
    prompt.errors.clear();
    QVERIFY(GridPrinter(starter, prompt).Print(grid.model(), data));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(readBytes(record)).trimmed(), data + QStringLiteral("/PrintOut.XLS"), 30000);
    QVERIFY(prompt.errors.isEmpty());
}

// The real gio in a desktop that has no application for the workbook: gio starts, finds none and
// ends with a failure, and the teacher reads the transfer error instead of nothing.
void GridExportTest::printWithoutASpreadsheetProgramTellsTheTeacher()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
        QSKIP("gio is missing (libglib2.0-bin)");
    const QString empty = dir.filePath(QStringLiteral("no-applications"));
    QDir().mkpath(empty);
    PupilSession desktop = PupilSession::current();
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "HOME"})
        desktop.environment[name] = QFile::encodeName(empty).toStdString();
    UserSessionLauncher teacher(desktop, {}, {}, true);
    DesktopProgramStarter starter(teacher);
    const QString data = dir.filePath(QStringLiteral("print6"));
    QDir().mkpath(data);
    prompt.errors.clear();
    QVERIFY(GridPrinter(starter, prompt).Print(grid.model(), data));
    QVERIFY(QFileInfo::exists(data + QStringLiteral("/PrintOut.XLS")));
    QTRY_COMPARE_WITH_TIMEOUT(prompt.errors.size(), 1, 10000);
    QVERIFY2(prompt.errors.first().startsWith(GridPrinter::OpenFailedMessage), qPrintable(prompt.errors.first()));
    QVERIFY2(prompt.errors.first().contains(QStringLiteral("PrintOut.XLS")), qPrintable(prompt.errors.first()));
    // What the teacher must install is named: LibreOffice Calc, not a program this PC never had.
    QVERIFY(prompt.errors.first().startsWith(
        QStringLiteral("Fehler bei der Datenübergabe zu LibreOffice Calc!\rÜberprüfen Sie, ob LibreOffice Calc richtig installiert ist!")));
    QVERIFY(!GridPrinter::ExportFailedMessage.contains(QStringLiteral("Excel")));
}

// The same desktop without any application: "Hilfe" starts gio, which finds no browser for the
// page and ends with a failure; the opener's watched end tells it instead of nothing.
void GridExportTest::helpWithoutABrowserTellsTheTeacher()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
        QSKIP("gio is missing (libglib2.0-bin)");
    const QString empty = dir.filePath(QStringLiteral("no-browser"));
    const QString pages = dir.filePath(QStringLiteral("help"));
    QDir().mkpath(empty);
    QDir().mkpath(pages);
    QFile page(pages + QStringLiteral("/inhalt.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html lang=\"de\"><body>Inhalt</body></html>\n");
    page.close();
    PupilSession desktop = PupilSession::current();
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "HOME"})
        desktop.environment[name] = QFile::encodeName(empty).toStdString();
    UserSessionLauncher teacher(desktop, {}, {}, true);
    DesktopHelpOpener help(QFile::encodeName(pages).toStdString(), DesktopHelpOpener::watchedBy(teacher));
    QStringList told;
    std::string error;
    QVERIFY2(help.openTopic("inhalt", error, [&told](const std::string& reason) { told << QString::fromStdString(reason); }),
        error.c_str());
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 10000);
    QVERIFY2(told.first().contains(pages + QStringLiteral("/inhalt.html")), qPrintable(told.first()));
    QVERIFY2(told.first().contains(QStringLiteral("gio endete mit")), qPrintable(told.first()));
}

void GridExportTest::printFileBecomesAPdfWithEveryRow()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is missing (poppler-utils)");
    const QString data = dir.filePath(QStringLiteral("print5"));
    QDir().mkpath(data);
    TZEMADODBGridLogic many;
    GridRows rows = trickyRows();
    for (int i = 0; i < 120; ++i)
        rows.rows.push_back({QStringLiteral("Schüler %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("x"), i, false});
    many.bind(QStringLiteral("Liste"), QStringLiteral("NAME"), rows);
    testing::RecordingProgramStarter starter;
    QVERIFY(GridPrinter(starter, prompt).Print(many.model(), data));
    QString log;
    QVERIFY2(soffice(profile, {QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), data,
                              data + QStringLiteral("/PrintOut.XLS")}, &log), qPrintable(log));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {data + QStringLiteral("/PrintOut.pdf"), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QString pdf = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY(pdf.contains(QStringLiteral("Jürgen Öß")));
    for (int i = 0; i < 120; ++i)
        QVERIFY2(pdf.contains(QStringLiteral("Schüler %1").arg(i, 3, 10, QLatin1Char('0'))), qPrintable(QString::number(i)));
}

QTEST_GUILESS_MAIN(GridExportTest)
#include "GridExportTest.moc"
