#pragma once
// The room editor ("Raumaufteilung bearbeiten"): the room's name, the seats on a scroll area with
// its grid, the registered PCs to drag onto seats, and the buttons of TRoomEditLogic. It is shown
// window-modal without an event loop of its own: `OpenRoomEditor` returns at once and `finished`
// carries Accepted when "Schließen" closed it after a successful save.
#include "master/core/rooms/TRoomEditLogic.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TRoomEditDlg;
}

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::rooms {

class SeatAreaWidget;

class TRoomEditDlg : public QDialog {
    Q_OBJECT

public:
    explicit TRoomEditDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TRoomEditDlg() override;

    TRoomEditLogic& logic() { return editLogic; }
    SeatAreaWidget* seatArea() const { return areaWidget; }
    void setHelpOpener(std::function<void(const QString&)> opener) { helpOpener = std::move(opener); }

    // Sets mode and room, hides "Mehrfachanlage", resets the colours, shows the grid and opens the
    // editor.
    void OpenRoomEditor(int mode, const QString& roomIdent);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void activate();
    void fillPCTree();
    void showHeader();
    void showGrid();
    void closeWithSave();
    void newRoom();
    void saveRoom();
    void chooseColour(Colour& colour, bool redrawGrid);
    void pressDirection(QObject* button, bool pressed);

    std::unique_ptr<Ui::TRoomEditDlg> ui;
    TRoomEditLogic editLogic;
    SeatAreaWidget* areaWidget;
    std::function<void(const QString&)> helpOpener;
    bool showing = false;
};

} // namespace varnel::master::rooms
