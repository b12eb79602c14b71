#pragma once
// The class editor ("Klassen bearbeiten"): the class's name and the buttons of TClassEditLogic.
// Shown window-modal without an event loop of its own; `finished` carries Accepted when
// "Schließen" closed it after a successful save.
#include "master/core/rooms/TClassEditLogic.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TClassEditDlg;
}

namespace varnel::master::rooms {

class TClassEditDlg : public QDialog {
    Q_OBJECT

public:
    explicit TClassEditDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TClassEditDlg() override;

    TClassEditLogic& logic() { return editLogic; }
    void setHelpOpener(std::function<void(const QString&)> opener) { helpOpener = std::move(opener); }
    // `OpenClassEditor`: opens the editor in this mode for this class.
    void OpenClassEditor(int mode, const QString& classIdent);

private:
    void showState();

    std::unique_ptr<Ui::TClassEditDlg> ui;
    TClassEditLogic editLogic;
    std::function<void(const QString&)> helpOpener;
};

} // namespace varnel::master::rooms
