#pragma once
// The class delete dialog ("Klasse löschen") for a class that has pupils: delete them with it, or
// move them to another class. Shown window-modal without an event loop of its own; `finished`
// carries Accepted after "Schließen" (nothing done) or "Ausführen".
#include "master/core/rooms/TClassDeleteLogic.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TClassDeleteDlg;
}

namespace varnel::master::rooms {

class TClassDeleteDlg : public QDialog {
    Q_OBJECT

public:
    TClassDeleteDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TClassDeleteDlg() override;

    TClassDeleteLogic& logic() { return deleteLogic; }
    void setHelpOpener(std::function<void(const QString&)> opener) { helpOpener = std::move(opener); }
    // `OpenClassDelete`.
    void OpenClassDelete(const QString& classIdent);

private:
    std::unique_ptr<Ui::TClassDeleteDlg> ui;
    TClassDeleteLogic deleteLogic;
    std::function<void(const QString&)> helpOpener;
};

} // namespace varnel::master::rooms
