#include "master/ui/admin/TUsers.h"

#include "master/core/TMainObject.h"
#include "master/ui/admin/TUserDlg.h"
#include "master/ui/admin/TZEMADODBGrid.h"
#include "ui_TUsers.h"

#include <QAction>

namespace varnel::master {

using Item = TZEMADODBGrid::PopUpItem;

TUsers::TUsers(TMainObject& mainObject, ProgramStarter& starter, QWidget* parent)
    : QWidget(parent), ui(new Ui::TUsers), main(mainObject)
{
    ui->setupUi(this);
    DBGrid = new TZEMADODBGrid(main.Prompt(), starter, this);
    ui->GridPlace->addWidget(DBGrid);
    usersLogic = std::make_unique<admin::TUsersLogic>(main, DBGrid->logic());
    for (Item hidden : {Item::GetBack, Item::Cancel})
        DBGrid->OptionsPopUp().setVisible(hidden, false);

    connect(ui->NewButton, &QPushButton::clicked, this, &TUsers::newAccount);
    connect(ui->EditButton, &QPushButton::clicked, this, &TUsers::editAccount);
    connect(ui->DeleteButton, &QPushButton::clicked, this, &TUsers::deleteAccount);
    connect(ui->RefreshButton, &QPushButton::clicked, this, &TUsers::RefreshUsers);
    connect(DBGrid, &TZEMADODBGrid::PopUpNewClick, this, &TUsers::newAccount);
    connect(DBGrid, &TZEMADODBGrid::PopUpEditClick, this, &TUsers::editAccount);
    connect(DBGrid, &TZEMADODBGrid::PopUpDeleteClick, this, &TUsers::deleteAccount);
    connect(DBGrid, &TZEMADODBGrid::rowDoubleClicked, this, &TUsers::editAccount);
    connect(DBGrid, &TZEMADODBGrid::currentRowChanged, this, &TUsers::offerCommands);
    connect(usersLogic.get(), &admin::TUsersLogic::userDialogRequested, this, &TUsers::openUserDialog);
    connect(ui->HelpButton, &QPushButton::clicked, this, [this] {
        if (helpOpener)
            helpOpener(admin::TUsersLogic::HelpTopic);
    });
    ui->HelpButton->setEnabled(false);
}

TUsers::~TUsers() = default;

void TUsers::setHelpOpener(std::function<void(const QString&)> opener)
{
    helpOpener = std::move(opener);
    ui->HelpButton->setEnabled(bool(helpOpener));
}

void TUsers::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RefreshUsers();
}

void TUsers::RefreshUsers()
{
    const QString current = usersLogic->identOf(DBGrid->currentRow());
    const int row = usersLogic->RefreshUsers(current);
    DBGrid->setCurrentRow(row);
    offerCommands();
}

void TUsers::offerCommands()
{
    const bool create = usersLogic->canCreate();
    const bool remove = usersLogic->canDelete(DBGrid->currentRow());
    ui->NewButton->setEnabled(create);
    DBGrid->popUpAction(Item::New)->setEnabled(create);
    ui->DeleteButton->setEnabled(remove);
    DBGrid->popUpAction(Item::Delete)->setEnabled(remove);
    const bool edit = DBGrid->currentRow() >= 0;
    ui->EditButton->setEnabled(edit);
    DBGrid->popUpAction(Item::Edit)->setEnabled(edit);
}

void TUsers::newAccount()
{
    usersLogic->NewDialog();
}

void TUsers::editAccount()
{
    usersLogic->EditDialog(DBGrid->currentRow());
}

void TUsers::deleteAccount()
{
    if (usersLogic->Delete(DBGrid->currentRow()))
        RefreshUsers();
}

void TUsers::openUserDialog(int mode, const QString& ident)
{
    auto* dialog = new TUserDlg(main, this);
    dialog->setHelpOpener(helpOpener);
    connect(dialog, &QDialog::finished, this, &TUsers::RefreshUsers);
    dialog->OpenUserDialog(mode, ident);
}

} // namespace varnel::master
