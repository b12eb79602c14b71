#pragma once
// The restriction profile editor ("Profile", "Profile verwalten"): name, room, sharing, the twenty
// switches, the start-menu programs and the pupil PCs of one profile. Its logic is
// TRouleDlgLogic; the client assignment opens from here, the program choice through the central
// object. Opened for one use, modally; deletes itself when closed. `finished` carries OK when
// "Schließen" closed it after a passing save check.
#include "master/core/admin/TRouleDlgLogic.h"

#include "platform/ProgramStarter.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;

namespace Ui {
class TRouleDlg;
}

namespace varnel::master {

class TMainObject;
class TZEMADODBGrid;

class TRouleDlg : public QDialog {
    Q_OBJECT

public:
    TRouleDlg(TMainObject& main, ProgramStarter& starter, QWidget* parent = nullptr);
    ~TRouleDlg() override;

    admin::TRouleDlgLogic& logic() { return *dialogLogic; }
    TZEMADODBGrid& grid() { return *DBGrid; }
    void setHelpOpener(std::function<void(const QString&)> opener);
    // Fills the dialog for this mode and profile and shows it modally (without waiting).
    void OpenRouleDialog(int mode, const QString& profileIdent);

protected:
    // The title bar's button and Escape close without the save check, reporting no change.
    void reject() override;

private:
    void buildSwitches();
    void buildPopUp();
    void showFields();
    void showStatus();
    void showPrograms();
    void focusName();
    void openClientDialog(const QString& profileIdent);

    std::unique_ptr<Ui::TRouleDlg> ui;
    TMainObject& main;
    TZEMADODBGrid* DBGrid;
    std::unique_ptr<admin::TRouleDlgLogic> dialogLogic;
    std::vector<QCheckBox*> switchBoxes;
    std::function<void(const QString&)> helpOpener;
};

} // namespace varnel::master
