#pragma once
// The live seat plan ("Sitzpläne zeigen"): the seats of a room and class whose lamps follow the
// pupil PCs, with the seats' snapshot, VNC and message actions (TActiveSittingsLogic). It stays
// on top of the other windows and is not modal; while it is hidden it holds no seats. Losing the
// activation ends the snapshot routing.
#include "master/core/rooms/TActiveSittingsLogic.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TActiveSittingsDlg;
}

namespace varnel::master {
class ReusedWindowParent;
}

namespace varnel::master::rooms {

class SeatAreaWidget;

class TActiveSittingsDlg : public QDialog {
    Q_OBJECT

public:
    explicit TActiveSittingsDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TActiveSittingsDlg() override;

    TActiveSittingsLogic& logic() { return liveLogic; }
    SeatAreaWidget* seatArea() const { return areaWidget; }
    void setHelpOpener(std::function<void(const QString&)> opener) { helpOpener = std::move(opener); }

    // `ShowPlanFor`: remembers the PC to mark and shows the window (prepared afresh when it was
    // hidden, else only brought to the front).
    void ShowPlanFor(const QString& pcName);

protected:
    void changeEvent(QEvent* event) override;
    void done(int result) override;

private:
    std::unique_ptr<Ui::TActiveSittingsDlg> ui;
    TActiveSittingsLogic liveLogic;
    SeatAreaWidget* areaWidget;
    std::function<void(const QString&)> helpOpener;
    // Opens it over the window it was opened from (the classroom console or the lesson view).
    ReusedWindowParent* overOpener = nullptr;
};

} // namespace varnel::master::rooms
