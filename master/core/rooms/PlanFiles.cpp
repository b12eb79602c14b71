#include "master/core/rooms/PlanFiles.h"

#include "common/Ident.h"

namespace varnel::master::rooms {

bool isPlanIdent(const QString& ident)
{
    return isIdent(ident.trimmed().toStdString());
}

QString planFilePath(const QString& dataDir, const QString& ident)
{
    if (!isPlanIdent(ident))
        return {};
    return dataDir + ident.trimmed() + PlanFileSuffix;
}

QString badPlanIdentMessage(const QString& ident)
{
    return QStringLiteral("Der Dateibezeichner \"%1\" ist ungültig: die Raumdatei wird weder gelesen noch "
                          "geschrieben oder gelöscht.")
        .arg(ident.trimmed());
}

QString checkedPlanFilePath(const QString& dataDir, const QString& ident, UserPrompt& prompt)
{
    const QString path = planFilePath(dataDir, ident);
    if (path.isEmpty())
        prompt.error(badPlanIdentMessage(ident));
    return path;
}

} // namespace varnel::master::rooms
