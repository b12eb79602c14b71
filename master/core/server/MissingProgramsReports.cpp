#include "master/core/server/MissingProgramsReports.h"

#include "master/core/server/ClientsAtAddress.h"

#include <algorithm>

namespace varnel::master {

void MissingProgramsReports::report(
    const QString& clientIdent, const QString& pcName, const QString& address, const QStringList& programs)
{
    const auto known = reports.constFind(clientIdent);
    if (known == reports.cend() && programs.isEmpty())
        return;
    if (known != reports.cend() && known->programs == programs && known->address == address)
        return;
    if (programs.isEmpty())
        reports.remove(clientIdent);
    else
        reports.insert(clientIdent, {pcName, address, programs});
    emit changed(clientIdent);
}

QStringList MissingProgramsReports::of(const QString& clientIdent) const
{
    return reports.value(clientIdent).programs;
}

QStringList MissingProgramsReports::pcsMissing(const QString& program) const
{
    QStringList pcs;
    for (const Report& report : reports)
        if (report.programs.contains(program))
            pcs << report.pcName;
    std::sort(pcs.begin(), pcs.end());
    return pcs;
}

void MissingProgramsReports::forget(const QString& clientIdent)
{
    if (reports.remove(clientIdent) > 0)
        emit changed(clientIdent);
}

void MissingProgramsReports::forgetAddress(const QString& address)
{
    for (const QString& clientIdent : clientsAtAddress(reports, address))
        forget(clientIdent);
}

void MissingProgramsReports::clear()
{
    for (const QString& clientIdent : reports.keys())
        forget(clientIdent);
}

} // namespace varnel::master
