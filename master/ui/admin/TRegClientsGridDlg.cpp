#include "master/ui/admin/TRegClientsGridDlg.h"

#include "master/core/TMainObject.h"
#include "master/ui/admin/TReadRegisterDlg.h"
#include "master/ui/admin/TRegApplicationDlg.h"
#include "master/ui/admin/TZEMADODBGrid.h"
#include "ui_TRegClientsGridDlg.h"

#include <QAction>

namespace varnel::master {

using Item = TZEMADODBGrid::PopUpItem;

TRegClientsGridDlg::TRegClientsGridDlg(TMainObject& mainObject, ProgramStarter& starter, QWidget* parent)
    : QWidget(parent), ui(new Ui::TRegClientsGridDlg), main(mainObject)
{
    ui->setupUi(this);
    DBGrid = new TZEMADODBGrid(main.Prompt(), starter, this);
    ui->GridPlace->addWidget(DBGrid);
    clientsLogic = std::make_unique<admin::TRegClientsLogic>(main, DBGrid->logic());
    progress = new TReadRegisterDlg(*clientsLogic, this);
    // The grid's first commands carry this window's items.
    DBGrid->OptionsPopUp().setCaption(Item::New, QStringLiteral("Programme registrieren"));
    DBGrid->OptionsPopUp().setCaption(Item::Delete, QStringLiteral("Löschen"));
    DBGrid->OptionsPopUp().setCaption(Item::Edit, QStringLiteral("Registrierungen ansehen"));
    for (Item hidden : {Item::GetBack, Item::Cancel})
        DBGrid->OptionsPopUp().setVisible(hidden, false);

    connect(ui->DeleteButton, &QPushButton::clicked, this, &TRegClientsGridDlg::deleteClient);
    connect(ui->ProgramsButton, &QPushButton::clicked, this, &TRegClientsGridDlg::requestPrograms);
    connect(DBGrid, &TZEMADODBGrid::PopUpNewClick, this, &TRegClientsGridDlg::requestPrograms);
    connect(DBGrid, &TZEMADODBGrid::PopUpDeleteClick, this, &TRegClientsGridDlg::deleteClient);
    connect(DBGrid, &TZEMADODBGrid::PopUpEditClick, this, [this] { clientsLogic->ShowProgramTree(DBGrid->currentRow()); });
    connect(clientsLogic.get(), &admin::TRegClientsLogic::viewerRequested, this, &TRegClientsGridDlg::openViewer);
    connect(ui->HelpButton, &QPushButton::clicked, this, [this] {
        if (helpOpener)
            helpOpener(admin::TRegClientsLogic::HelpTopic);
    });
    ui->HelpButton->setEnabled(false);
}

TRegClientsGridDlg::~TRegClientsGridDlg() = default;

TRegApplicationDlg* TRegClientsGridDlg::viewer() const
{
    return viewerWindow;
}

void TRegClientsGridDlg::setHelpOpener(OpenHelpTopic opener)
{
    helpOpener = std::move(opener);
    ui->HelpButton->setEnabled(bool(helpOpener));
}

void TRegClientsGridDlg::ShowClients()
{
    const bool administrator = clientsLogic->isAdministrator();
    ui->DeleteButton->setEnabled(administrator);
    ui->ProgramsButton->setEnabled(administrator);
    DBGrid->OptionsPopUp().setVisible(Item::Delete, administrator);
    DBGrid->OptionsPopUp().setVisible(Item::New, administrator);
    RefreshClients();
}

void TRegClientsGridDlg::RefreshClients()
{
    const int row = clientsLogic->RefreshClients(clientsLogic->identOf(DBGrid->currentRow()));
    DBGrid->setCurrentRow(row);
}

void TRegClientsGridDlg::deleteClient()
{
    if (clientsLogic->Delete(DBGrid->currentRow()))
        RefreshClients();
}

void TRegClientsGridDlg::requestPrograms()
{
    clientsLogic->RequestProgramTree(DBGrid->currentRow());
}

void TRegClientsGridDlg::openViewer(const QString& room)
{
    auto* viewer = new TRegApplicationDlg(main, this);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewerWindow = viewer;
    viewer->ShowProgramTree(room);
}

} // namespace varnel::master
