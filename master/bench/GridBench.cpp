// The own data grid against plain Qt and plain libxlsxwriter, offscreen, on a 10,000-row list
// (SQLite): a refresh (query, read every row, bind and lay out the view) against the same query in
// a QSqlQueryModel shown by a QTableView (lazily as Qt does, and with every row fetched, as the
// grid always holds all rows); and the Excel export against libxlsxwriter writing the same cells
// alone. Prints medians of several rounds and the ratios (goals: within 2x and 1.3x).
#include "master/core/admin/GridExport.h"
#include "master/core/db/Database.h"
#include "master/ui/admin/TZEMADODBGrid.h"

#include "platform/testing/RecordingProgramStarter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace varnel;
using namespace varnel::master;

namespace {

class SilentPrompt : public UserPrompt {
public:
    bool confirm(const QString&) override { return true; }
    void information(const QString&) override {}
    void error(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};

double medianMs(int rounds, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

const QString ListQuery = QStringLiteral(
    "SELECT USR_LFDNR, USR_IDENT, USR_USERID, USR_CREATESTAMP, USR_CHANGESTAMP, USR_LOGINNAME, USR_FULLNAME "
    "FROM USERS ORDER BY USR_LOGINNAME");

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int Rows = 10000;
    constexpr int Rounds = 9;
    QTemporaryDir dir;
    auto db = db::Database::openSqlite(dir.filePath(QStringLiteral("bench.sqlite")));
    db->begin();
    for (int i = 0; i < Rows; ++i) {
        const QString ident = QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(i, 8, 10, QLatin1Char('0'));
        db->execute(QStringLiteral("INSERT INTO USERS VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {ident, ident, QStringLiteral("SYSTEM"), QStringLiteral("2026-12-17 08:00:00"),
                QStringLiteral("2026-12-17 09:00:00"), QStringLiteral("LEHRER%1").arg(Rows - i),
                QStringLiteral("$pbkdf2$hash"), QStringLiteral("Lehrerin Nummer %1 Müller").arg(i)});
    }
    db->commit();

    SilentPrompt prompt;
    testing::RecordingProgramStarter starter;
    TZEMADODBGrid grid(prompt, starter);
    grid.resize(1000, 700);
    grid.show();
    grid.logic().setup(QStringLiteral("BENCH"), dir.filePath(QStringLiteral("Daten")), QStringLiteral("MAIN"));
    const double ours = medianMs(Rounds, [&] {
        QSqlQuery query = db->query(ListQuery, {}, true);
        grid.bind(QStringLiteral("PrgUsers"), QStringLiteral("USR_LFDNR"), admin::GridRows::fromQuery(query));
        QApplication::processEvents();
    });

    {
        QElapsedTimer t; t.start();
        QSqlQuery query = db->query(ListQuery, {}, true);
        auto rows = admin::GridRows::fromQuery(query);
        const double read = t.nsecsElapsed() / 1e6; t.restart();
        grid.logic().bind(QStringLiteral("PrgUsers"), QStringLiteral("USR_LFDNR"), std::move(rows));
        const double bind = t.nsecsElapsed() / 1e6; t.restart();
        QApplication::processEvents();
        std::printf("one refresh in parts: query and read %.1f ms, bind and layout file %.1f ms, showing %.1f ms\n", read, bind, t.nsecsElapsed() / 1e6);
    }
    QTableView view;
    view.resize(1000, 700);
    view.show();
    QSqlQueryModel lazy;
    const double plainLazy = medianMs(Rounds, [&] {
        lazy.setQuery(ListQuery, db->connection());
        view.setModel(&lazy);
        QApplication::processEvents();
    });
    QSqlQueryModel all;
    const double plainAll = medianMs(Rounds, [&] {
        all.setQuery(ListQuery, db->connection());
        while (all.canFetchMore())
            all.fetchMore();
        view.setModel(&all);
        QApplication::processEvents();
    });

    // Excel: the grid's export of its rows against libxlsxwriter writing the same texts alone.
    const admin::ExportTable table = admin::ExportTable::fromModel(grid.logic().model());
    const QString oursFile = dir.filePath(QStringLiteral("ours.xlsx"));
    const double excelOurs = medianMs(Rounds, [&] {
        admin::exportTable(admin::ExportFormat::Excel, admin::ExportTable::fromModel(grid.logic().model()), oursFile);
    });
    std::vector<std::vector<QByteArray>> cells;
    for (const auto& row : table.texts) {
        std::vector<QByteArray> texts;
        for (const QString& text : row)
            texts.push_back(text.toUtf8());
        cells.push_back(std::move(texts));
    }
    const QByteArray plainFile = QFile::encodeName(dir.filePath(QStringLiteral("plain.xlsx")));
    const double excelPlain = medianMs(Rounds, [&] {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(plainFile.constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, "Tabelle1");
        for (std::size_t c = 0; c < std::size_t(table.captions.size()); ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), table.captions.at(qsizetype(c)).toUtf8().constData(), nullptr);
        for (std::size_t r = 0; r < cells.size(); ++r)
            for (std::size_t c = 0; c < cells[r].size(); ++c)
                worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), cells[r][c].constData(), nullptr);
        workbook_close(book);
    });

    std::printf("%d rows, %zu shown columns, median of %d rounds\n", Rows, std::size_t(table.captions.size()), Rounds);
    std::printf("refresh: grid %.1f ms; QSqlQueryModel+QTableView %.1f ms lazily (%.2fx), %.1f ms all rows (%.2fx)\n",
        ours, plainLazy, ours / plainLazy, plainAll, ours / plainAll);
    std::printf("Excel export: grid %.1f ms; libxlsxwriter alone %.1f ms (%.2fx)\n", excelOurs, excelPlain,
        excelOurs / excelPlain);
    return 0;
}
