#pragma once
// The teacher-account window ("Benutzer verwalten"): the own data grid over the accounts, the
// buttons and popup items "Neuanlage", "Ändern", "Löschen", "Aktualisieren" and "Hilfe"; a double
// click means "Ändern". The logic (TUsersLogic) decides what is offered; this window shows it.
#include "master/core/admin/TUsersLogic.h"

#include "platform/ProgramStarter.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class TUsers;
}

namespace varnel::master {

class TMainObject;
class TZEMADODBGrid;

class TUsers : public QWidget {
    Q_OBJECT

public:
    TUsers(TMainObject& main, ProgramStarter& starter, QWidget* parent = nullptr);
    ~TUsers() override;

    TZEMADODBGrid& grid() { return *DBGrid; }
    admin::TUsersLogic& logic() { return *usersLogic; }
    void setHelpOpener(std::function<void(const QString&)> opener);

    // Reads the list again and keeps the current account current.
    void RefreshUsers();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void offerCommands();
    void newAccount();
    void editAccount();
    void deleteAccount();
    void openUserDialog(int mode, const QString& ident);

    std::unique_ptr<Ui::TUsers> ui;
    TMainObject& main;
    TZEMADODBGrid* DBGrid;
    std::unique_ptr<admin::TUsersLogic> usersLogic;
    std::function<void(const QString&)> helpOpener;
};

} // namespace varnel::master
