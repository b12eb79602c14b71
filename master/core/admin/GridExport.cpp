#include "master/core/admin/GridExport.h"

#include "master/core/admin/GridModel.h"
#include "master/core/admin/GridValues.h"

#include "common/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <filesystem>

namespace varnel::master::admin {

namespace {

QString textField(const QString& value)
{
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n'))
        && !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString xmlEscaped(const QString& text)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\r'), QStringLiteral("&#13;")).replace(QLatin1Char('\n'), QStringLiteral("&#10;"));
    return escaped;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    try {
        writeFileAtomically(QFile::encodeName(path).toStdString(), std::string_view(bytes.constData(), std::size_t(bytes.size())));
    } catch (const std::exception& error) {
        throw ExportError(error.what());
    }
}

lxw_datetime excelTime(const QDate& date, const QTime& time)
{
    lxw_datetime t{};
    if (date.isValid()) {
        t.year = date.year();
        t.month = date.month();
        t.day = date.day();
    }
    t.hour = time.hour();
    t.min = time.minute();
    t.sec = time.second() + time.msec() / 1000.0;
    return t;
}

// A workbook that is closed (and so freed) however the export ends.
class Workbook {
public:
    explicit Workbook(const QByteArray& file)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE; // rows go to the file as they are written
        book = workbook_new_opt(file.constData(), &options);
        if (!book)
            throw ExportError("Die Datei kann nicht angelegt werden");
    }
    ~Workbook()
    {
        if (book)
            workbook_close(book);
    }
    lxw_workbook* get() { return book; }
    void close()
    {
        const lxw_error error = workbook_close(book);
        book = nullptr;
        if (error != LXW_NO_ERROR)
            throw ExportError(lxw_strerror(error));
    }

private:
    lxw_workbook* book = nullptr;
};

void check(lxw_error error)
{
    if (error != LXW_NO_ERROR && error != LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
        throw ExportError(lxw_strerror(error));
}

void writeWorkbook(const ExportTable& table, const QString& file)
{
    Workbook book(QFile::encodeName(file));
    lxw_worksheet* sheet = workbook_add_worksheet(book.get(), "Tabelle1");
    lxw_format* bold = workbook_add_format(book.get());
    format_set_bold(bold);
    lxw_format* money = workbook_add_format(book.get());
    format_set_num_format(money, "#,##0.00");
    lxw_format* date = workbook_add_format(book.get());
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_format* dateTime = workbook_add_format(book.get());
    format_set_num_format(dateTime, "dd.mm.yyyy hh:mm:ss");
    lxw_format* time = workbook_add_format(book.get());
    format_set_num_format(time, "hh:mm:ss");
    if (!sheet || !bold)
        throw ExportError("Die Arbeitsmappe kann nicht angelegt werden");
    for (std::size_t c = 0; c < table.captions.size(); ++c) {
        // Wide enough for the longest text (up to a limit), so a printout shows whole values.
        qsizetype width = table.captions.at(qsizetype(c)).size();
        for (const auto& row : table.texts)
            width = std::max(width, row[c].size());
        check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), double(std::min<qsizetype>(width, 60) + 2), nullptr));
    }
    for (std::size_t c = 0; c < table.captions.size(); ++c)
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), table.captions.at(qsizetype(c)).toUtf8().constData(), bold));
    for (std::size_t r = 0; r < table.values.size(); ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        for (std::size_t c = 0; c < table.kinds.size(); ++c) {
            const QVariant& v = table.values[r][c];
            const lxw_col_t col = lxw_col_t(c);
            switch (v.typeId()) {
            case QMetaType::UnknownType: break;
            case QMetaType::Bool: check(worksheet_write_boolean(sheet, row, col, v.toBool(), nullptr)); break;
            case QMetaType::LongLong: check(worksheet_write_number(sheet, row, col, double(v.toLongLong()), nullptr)); break;
            case QMetaType::Double: check(worksheet_write_number(sheet, row, col, v.toDouble(), money)); break;
            case QMetaType::QDate: {
                lxw_datetime t = excelTime(v.toDate(), QTime(0, 0));
                check(worksheet_write_datetime(sheet, row, col, &t, date));
                break;
            }
            case QMetaType::QDateTime: {
                lxw_datetime t = excelTime(v.toDateTime().date(), v.toDateTime().time());
                check(worksheet_write_datetime(sheet, row, col, &t, dateTime));
                break;
            }
            case QMetaType::QTime: {
                lxw_datetime t = excelTime(QDate(), v.toTime());
                check(worksheet_write_datetime(sheet, row, col, &t, time));
                break;
            }
            case QMetaType::QByteArray: break; // pictures stay out of the sheet
            default: {
                // A cell holds at most 32767 characters.
                const QByteArray text = table.texts[r][c].left(32767).toUtf8();
                if (!text.isEmpty())
                    check(worksheet_write_string(sheet, row, col, text.constData(), nullptr));
            }
            }
        }
    }
    book.close();
}

} // namespace

ExportTable ExportTable::fromModel(const GridModel& model)
{
    ExportTable table;
    std::vector<int> shownColumns;
    for (int c = 0; c < int(model.columns().size()); ++c) {
        const GridColumn& column = model.columns()[std::size_t(c)];
        if (!column.Visible || model.rows().fieldIndex(column.FieldName) < 0)
            continue;
        shownColumns.push_back(c);
        table.captions << column.Caption;
        table.kinds.push_back(column.Kind);
    }
    for (int row : model.dataRows()) {
        std::vector<QVariant> values;
        std::vector<QString> texts;
        values.reserve(shownColumns.size());
        texts.reserve(shownColumns.size());
        for (int c : shownColumns) {
            const GridColumn& column = model.columns()[std::size_t(c)];
            values.push_back(model.typed(row, c));
            texts.push_back(typedText(column.Kind, column.Mask, values.back()));
        }
        table.values.push_back(std::move(values));
        table.texts.push_back(std::move(texts));
    }
    return table;
}

QByteArray textExport(const ExportTable& table)
{
    QString out;
    const auto line = [&](const auto& fields) {
        QStringList parts;
        for (const QString& f : fields)
            parts << textField(f);
        out += parts.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    };
    line(table.captions);
    for (const auto& row : table.texts)
        line(row);
    return QByteArrayLiteral("\xEF\xBB\xBF") + out.toUtf8();
}

QByteArray htmlExport(const ExportTable& table)
{
    QString out = QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n</head>\r\n<body>\r\n"
                                 "<table border=\"1\">\r\n<tr>");
    for (const QString& caption : table.captions)
        out += QStringLiteral("<th>") + caption.toHtmlEscaped() + QStringLiteral("</th>");
    out += QStringLiteral("</tr>\r\n");
    for (const auto& row : table.texts) {
        out += QStringLiteral("<tr>");
        for (const QString& text : row)
            out += QStringLiteral("<td>") + text.toHtmlEscaped() + QStringLiteral("</td>");
        out += QStringLiteral("</tr>\r\n");
    }
    out += QStringLiteral("</table>\r\n</body>\r\n</html>\r\n");
    return out.toUtf8();
}

QByteArray xmlExport(const ExportTable& table)
{
    QString out = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?mso-application progid=\"Excel.Sheet\"?>\r\n"
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\r\n"
        "<Styles><Style ss:ID=\"caption\"><Font ss:Bold=\"1\"/></Style></Styles>\r\n"
        "<Worksheet ss:Name=\"Tabelle1\">\r\n<Table>\r\n<Row>");
    for (const QString& caption : table.captions)
        out += QStringLiteral("<Cell ss:StyleID=\"caption\"><Data ss:Type=\"String\">") + xmlEscaped(caption)
            + QStringLiteral("</Data></Cell>");
    out += QStringLiteral("</Row>\r\n");
    for (std::size_t r = 0; r < table.values.size(); ++r) {
        out += QStringLiteral("<Row>");
        for (std::size_t c = 0; c < table.kinds.size(); ++c) {
            const QVariant& value = table.values[r][c];
            QString type = QStringLiteral("String"), data = table.texts[r][c];
            if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double) {
                type = QStringLiteral("Number");
                data = value.toString();
            } else if (value.typeId() == QMetaType::Bool) {
                type = QStringLiteral("Boolean");
                data = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
            }
            if (!value.isValid())
                out += QStringLiteral("<Cell/>");
            else
                out += QStringLiteral("<Cell><Data ss:Type=\"%1\">%2</Data></Cell>").arg(type, xmlEscaped(data));
        }
        out += QStringLiteral("</Row>\r\n");
    }
    out += QStringLiteral("</Table>\r\n</Worksheet>\r\n</Workbook>\r\n");
    return out.toUtf8();
}

void excelExport(const ExportTable& table, const QString& path)
{
    const QFileInfo target(path);
    const QString temporary = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");
    try {
        writeWorkbook(table, temporary);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(), QFile::encodeName(path).toStdString(), error);
    if (error) {
        QFile::remove(temporary);
        throw ExportError(error.message());
    }
}

void exportTable(ExportFormat format, const ExportTable& table, const QString& path)
{
    switch (format) {
    case ExportFormat::Text: writeFile(path, textExport(table)); return;
    case ExportFormat::Html: writeFile(path, htmlExport(table)); return;
    case ExportFormat::Xml: writeFile(path, xmlExport(table)); return;
    case ExportFormat::Excel: excelExport(table, path); return;
    }
}

} // namespace varnel::master::admin
