#pragma once
// The exports of a grid: every row it holds (in its order, group rows left out), the shown columns
// in their order, the captions first. "ASCII Text" is UTF-8 with a byte-order mark, CR LF line ends
// and ";" between fields (a field holding ";", a quote or a line break is quoted); "Microsoft
// Excel" an Office Open XML workbook with typed cells, written by libxlsxwriter under the name
// given (spreadsheet programs recognise it by its content, also as ".XLS"); "Internet HTML" one
// table in UTF-8, every text escaped; "Internet XML" the XML spreadsheet 2003 format. Each file
// is written under a temporary name and renamed when complete.
#include "master/core/admin/GridLayout.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>
#include <vector>

namespace varnel::master::admin {

class GridModel;

enum class ExportFormat { Text, Excel, Html, Xml };

struct ExportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What an export holds, taken from the grid.
struct ExportTable {
    QStringList captions;
    std::vector<GridColumnKind> kinds;
    std::vector<std::vector<QVariant>> values; // typed values, one vector per row
    std::vector<std::vector<QString>> texts;   // the texts the grid shows

    static ExportTable fromModel(const GridModel& model);
};

// Writes the table to `path` as it is typed; throws ExportError with the reason.
void exportTable(ExportFormat format, const ExportTable& table, const QString& path);

// The texts of the formats.
QByteArray textExport(const ExportTable& table);
QByteArray htmlExport(const ExportTable& table);
QByteArray xmlExport(const ExportTable& table);
void excelExport(const ExportTable& table, const QString& path);

} // namespace varnel::master::admin
