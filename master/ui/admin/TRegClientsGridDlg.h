#pragma once
// "Registrierte Clients": the own data grid over the registered PCs, the buttons "Löschen",
// "Programme" and "Hilfe", and the popup items "Programme registrieren", "Löschen" and
// "Registrierungen ansehen" besides the grid's own. The progress window of a program-tree
// request and the viewer of a room's tree open from here. The logic (TRegClientsLogic) decides.
#include "master/core/admin/TRegClientsLogic.h"
#include "platform/ProgramStarter.h"
#include "platform/ui/HelpTopics.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class TRegClientsGridDlg;
}

namespace varnel::master {

class TMainObject;
class TReadRegisterDlg;
class TRegApplicationDlg;
class TZEMADODBGrid;

class TRegClientsGridDlg : public QWidget {
    Q_OBJECT

public:
    TRegClientsGridDlg(TMainObject& main, ProgramStarter& starter, QWidget* parent = nullptr);
    ~TRegClientsGridDlg() override;

    TZEMADODBGrid& grid() { return *DBGrid; }
    admin::TRegClientsLogic& logic() { return *clientsLogic; }
    TReadRegisterDlg& progressWindow() { return *progress; }
    TRegApplicationDlg* viewer() const;
    void setHelpOpener(OpenHelpTopic opener);

    // `ShowClients`, on every press of the main window's button: the administrator's actions offered
    // or not, then `RefreshClients`.
    void ShowClients();
    void RefreshClients();

private:
    void deleteClient();
    void requestPrograms();
    void openViewer(const QString& room);

    std::unique_ptr<Ui::TRegClientsGridDlg> ui;
    TMainObject& main;
    TZEMADODBGrid* DBGrid;
    std::unique_ptr<admin::TRegClientsLogic> clientsLogic;
    TReadRegisterDlg* progress;
    QPointer<TRegApplicationDlg> viewerWindow;
    OpenHelpTopic helpOpener;
};

} // namespace varnel::master
