#pragma once
// The pupil editor ("Programmbenutzer"): the class box, "Name" and "Vorname", "Klasse
// hinzufügen" (the class editor over it), and the buttons of TStudentEditLogic. Shown
// window-modal without an event loop of its own; `finished` carries Accepted when "Schließen"
// closed it after a successful save.
#include "master/core/rooms/TStudentEditLogic.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TStudentEditDlg;
}

namespace varnel::master::rooms {

class TStudentEditDlg : public QDialog {
    Q_OBJECT

public:
    TStudentEditDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TStudentEditDlg() override;

    TStudentEditLogic& logic() { return editLogic; }
    void setHelpOpener(std::function<void(const QString&)> opener) { helpOpener = std::move(opener); }
    // `OpenPupilEditor`: opens the editor in this mode for this pupil of this class.
    void OpenPupilEditor(int mode, const QString& pupilIdent, const QString& classIdent);

private:
    void showState();
    void showClasses();
    void focusField();
    void addClass();

    std::unique_ptr<Ui::TStudentEditDlg> ui;
    TMainObject& main;
    TStudentEditLogic editLogic;
    std::function<void(const QString&)> helpOpener;
};

} // namespace varnel::master::rooms
