#pragma once
// The room list ("Räume verwalten"): the rooms in the own data grid, "Neuanlage", "Ändern" and
// "Löschen" as buttons, grid popup commands and double click; the room editor opens over it, and
// the list is read again when the editor saved and closed. Shown window-modal without an event
// loop of its own.
#include "master/core/rooms/TRoomAreasLogic.h"

#include "platform/ProgramStarter.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TRoomAreasDlg;
}

namespace varnel::master {
class TMainObject;
class TZEMADODBGrid;
} // namespace varnel::master

namespace varnel::master::rooms {

class TRoomEditDlg;

class TRoomAreasDlg : public QDialog {
    Q_OBJECT

public:
    TRoomAreasDlg(TMainObject& main, ProgramStarter& starter, QWidget* parent = nullptr);
    ~TRoomAreasDlg() override;

    TZEMADODBGrid& grid() { return *DBGrid; }
    TRoomAreasLogic& logic() { return *roomsLogic; }
    // The room editor while one is open, else null.
    TRoomEditDlg* editor() const;
    void setHelpOpener(std::function<void(const QString&)> opener) { helpOpener = std::move(opener); }

    void RefreshRooms();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void offerCommands();
    void openEditor(int mode, const QString& ident);

    std::unique_ptr<Ui::TRoomAreasDlg> ui;
    TMainObject& main;
    TZEMADODBGrid* DBGrid;
    std::unique_ptr<TRoomAreasLogic> roomsLogic;
    std::function<void(const QString&)> helpOpener;
};

} // namespace varnel::master::rooms
