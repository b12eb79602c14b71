#include "master/core/admin/TRegClientsLogic.h"

#include "master/core/TMainObject.h"
#include "master/core/admin/ShippedLayouts.h"
#include "master/core/db/Connected.h"
#include "master/core/db/RegisteredClients.h"

namespace varnel::master::admin {

TRegClientsLogic::TRegClientsLogic(TMainObject& mainObject, TZEMADODBGridLogic& gridLogic, QObject* parent)
    : QObject(parent), main(mainObject), grid(gridLogic)
{
    installShippedLayouts(main.DataDir);
    grid.setup(main.SignedInUser.USR_LOGINNAME, main.DataDir, ModulName);
    connect(&main.Events, &MasterEvents::programTreeStatus, this, &TRegClientsLogic::progressStatus);
    connect(&main.Events, &MasterEvents::programTreeFinished, this, &TRegClientsLogic::progressClosed);
    // Told once the intake has finished with the block, not from inside it.
    connect(&main.Events, &MasterEvents::programTreeRefused, this,
            [this](const QString& text) { main.Prompt().information(text); }, Qt::QueuedConnection);
}

bool TRegClientsLogic::isAdministrator() const
{
    return main.SignedInUser.USR_IDENT.trimmed() == main.AdminIdent;
}

QString TRegClientsLogic::identOf(int row) const
{
    return grid.model().fieldValue(row, QStringLiteral("RGC_IDENT")).toString().trimmed();
}

QString TRegClientsLogic::roomOf(int row) const
{
    return grid.model().fieldValue(row, QStringLiteral("RGC_ROOM")).toString().trimmed();
}

QString TRegClientsLogic::signOf(int row) const
{
    return grid.model().fieldValue(row, QStringLiteral("RGC_SIGN")).toString().trimmed();
}

int TRegClientsLogic::RefreshClients(const QString& currentIdent)
{
    GridRows rows;
    try {
        db::RegisteredClients clients(main.Connection());
        QSqlQuery query = clients.list();
        rows = GridRows::fromQuery(query);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message() + QLatin1Char('\r') + db::RegisteredClients::listStatement());
    }
    grid.bind(IdentName, KeyField, std::move(rows));
    const int row = grid.model().rowOfKey(KeyField, currentIdent);
    if (row >= 0)
        return row;
    return grid.model().dataRows().empty() ? -1 : grid.model().dataRows().front();
}

bool TRegClientsLogic::Delete(int row)
{
    const QString ident = identOf(row);
    if (!isAdministrator() || ident.isEmpty())
        return false;
    if (!main.DeleteWithHistory(QStringLiteral("REGCLIENTS"), QStringLiteral("RGC_IDENT"), true, ident))
        return false;
    main.DeleteWithHistory(QStringLiteral("GROUPCLIENTS"), QStringLiteral("GRC_INDEX_CLIENT"), false, ident);
    return true;
}

void TRegClientsLogic::RequestProgramTree(int row)
{
    const QString ident = identOf(row);
    if (!isAdministrator() || ident.isEmpty())
        return;
    std::optional<db::ConnectedRow> connected;
    try {
        connected = db::Connected(main.Connection()).ofClient(ident);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return;
    }
    if (!connected) {
        main.Prompt().information(OfflineText);
        return;
    }
    const QString address = connected->address.trimmed();
    main.ProgramTree.begin(roomOf(row), address);
    emit progressOpened(roomOf(row) + QStringLiteral(" / ") + signOf(row), ConnectingText);
    main.IPClient.submit(net::OutgoingCommand::line(address, quint16(main.Ports().IPClient), "GETREGISTRY"),
                         [this](const net::CommandOutcome& outcome) {
                             if (outcome.ok()) {
                                 emit progressStatus(ConnectedText);
                                 return;
                             }
                             main.ProgramTree.end();
                             emit progressClosed();
                             main.Prompt().information(UnreachableText);
                         });
}

void TRegClientsLogic::ShowProgramTree(int row)
{
    const QString room = roomOf(row);
    if (!room.isEmpty())
        emit viewerRequested(room);
}

} // namespace varnel::master::admin
