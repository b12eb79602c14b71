#pragma once
// The seat plan editor ("Sitzpläne bearbeiten"): the room and class boxes, the plan's seats and
// the class's pupils to drag onto them; the plan is stored on "Schließen" and "Wechseln"
// (TClassSittingsLogic). Shown window-modal without an event loop of its own.
#include "master/core/rooms/TClassSittingsLogic.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TClassSittingsDlg;
}

namespace varnel::master::rooms {

class SeatAreaWidget;

class TClassSittingsDlg : public QDialog {
    Q_OBJECT

public:
    explicit TClassSittingsDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TClassSittingsDlg() override;

    TClassSittingsLogic& logic() { return planLogic; }
    SeatAreaWidget* seatArea() const { return areaWidget; }
    void setHelpOpener(std::function<void(const QString&)> opener) { helpOpener = std::move(opener); }

    // `OpenSeatPlanEditor`: prepares the editor (first room, first class) and shows it.
    void OpenSeatPlanEditor();

protected:
    void done(int result) override;

private:
    void showPupils();

    std::unique_ptr<Ui::TClassSittingsDlg> ui;
    TClassSittingsLogic planLogic;
    SeatAreaWidget* areaWidget;
    std::function<void(const QString&)> helpOpener;
};

} // namespace varnel::master::rooms
