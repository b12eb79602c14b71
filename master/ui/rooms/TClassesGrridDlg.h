#pragma once
// The class list ("Klassen verwalten"): the classes in one own data grid and the pupils of the
// current class in a second one, with buttons, popup commands and double clicks for adding,
// changing and deleting both; the class, pupil and class delete dialogs open over it, and the
// grids are read again when they close. Shown window-modal without an event loop of its own.
#include "master/core/rooms/TClassesGrridLogic.h"

#include "platform/ProgramStarter.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TClassesGrridDlg;
}

namespace varnel::master {
class TZEMADODBGrid;
}

namespace varnel::master::rooms {

class TClassesGrridDlg : public QDialog {
    Q_OBJECT

public:
    TClassesGrridDlg(TMainObject& main, ProgramStarter& starter, QWidget* parent = nullptr);
    ~TClassesGrridDlg() override;

    TZEMADODBGrid& classGrid() { return *ClassGrid; }
    TZEMADODBGrid& pupilGrid() { return *PupilGrid; }
    TClassesGrridLogic& logic() { return *listLogic; }
    void setHelpOpener(std::function<void(const QString&)> opener) { helpOpener = std::move(opener); }

    void RefreshClasses();
    void RefreshPupils();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openClassEditor(int mode, const QString& classIdent);
    void openPupilEditor(int mode, const QString& pupilIdent, const QString& classIdent);
    void openClassDelete(const QString& classIdent);
    // Shows a dialog over the list; the grids are read again when it closes with Accepted (or
    // always, with `always`).
    void showOver(QDialog* dialog, bool always = false);

    std::unique_ptr<Ui::TClassesGrridDlg> ui;
    TMainObject& main;
    TZEMADODBGrid* ClassGrid;
    TZEMADODBGrid* PupilGrid;
    std::unique_ptr<TClassesGrridLogic> listLogic;
    std::function<void(const QString&)> helpOpener;
    bool refreshing = false;
};

} // namespace varnel::master::rooms
