#include "master/core/admin/GridPrinter.h"

#include "master/core/admin/GridExport.h"
#include "master/core/admin/GridModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace varnel::master::admin {

QString GridPrinter::printFile(const QString& dataPath)
{
    return dataPath.isEmpty() ? QString() : QDir(dataPath).filePath(PrintFileName);
}

QString GridPrinter::lockFile(const QString& dataPath)
{
    return dataPath.isEmpty() ? QString() : QDir(dataPath).filePath(QStringLiteral(".~lock.") + PrintFileName + QLatin1Char('#'));
}

bool GridPrinter::Print(const GridModel& model, const QString& dataPath)
{
    const QString file = printFile(dataPath);
    if (file.isEmpty()) {
        prompt.error(ExportFailedMessage + QStringLiteral("Kein Datenverzeichnis eingestellt"));
        return false;
    }
    if (QFileInfo::exists(lockFile(dataPath))) {
        prompt.error(ExportFailedMessage + QStringLiteral("Die Datei %1 ist geöffnet").arg(file));
        return false;
    }
    try {
        exportTable(ExportFormat::Excel, ExportTable::fromModel(model), file);
    } catch (const std::exception& error) {
        prompt.error(ExportFailedMessage + QString::fromUtf8(error.what()));
        return false;
    }
    // Without a spreadsheet program the opener starts and then fails: that is told as well.
    UserPrompt* teacher = &prompt;
    const Result opened = starter.open(QFile::encodeName(file).toStdString(), [teacher](const std::string& reason) {
        teacher->error(OpenFailedMessage + QString::fromStdString(reason));
    });
    if (!opened) {
        prompt.error(OpenFailedMessage + QString::fromStdString(opened.error()));
        return false;
    }
    return true;
}

} // namespace varnel::master::admin
