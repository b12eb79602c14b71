#include "master/core/server/MissingProgramsReports.h"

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
    QStringList gone;
    for (auto report = reports.cbegin(); report != reports.cend(); ++report)
        if (report->address == address)
            gone << report.key();
    for (const QString& clientIdent : gone)
        forget(clientIdent);
}

void MissingProgramsReports::clear()
{
    const QStringList gone = reports.keys();
    for (const QString& clientIdent : gone)
        forget(clientIdent);
}

} // namespace varnel::master
