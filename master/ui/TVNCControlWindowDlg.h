#pragma once
// The VNC window `TVNCControlWindowDlg`, made once and reused: the waiting page "StartVNC" and the
// page "ShowVNC" with the viewer `vnc`. Shown modally without a nested event loop; the logic
// `TVNCControlWindowLogic` connects on activation and reports errors and warnings.
#include "master/core/vnc/TVNCControlWindowLogic.h"

#include <QDialog>

#include <memory>

class QMessageBox;

namespace Ui {
class TVNCControlWindowDlg;
}

namespace varnel::master {

class ReusedWindowParent;

class VncViewerWidget;

class TVNCControlWindowDlg : public QDialog {
    Q_OBJECT
public:
    explicit TVNCControlWindowDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TVNCControlWindowDlg() override;

    TVNCControlWindowLogic& logic() { return windowLogic; }
    VncViewerWidget* viewer() const { return vnc; }
    // The message box on show, if any.
    QMessageBox* messageBox() const { return box; }

protected:
    bool event(QEvent* event) override;
    void done(int result) override;

private:
    void showMessage(const QString& text, bool closeAfterwards);

    std::unique_ptr<Ui::TVNCControlWindowDlg> ui;
    // Opens it over the window it was opened from.
    ReusedWindowParent* overOpener = nullptr;
    TVNCControlWindowLogic windowLogic;
    VncViewerWidget* vnc;
    QMessageBox* box = nullptr;
};

} // namespace varnel::master
