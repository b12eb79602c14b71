#pragma once
// The teacher's message dialog `TReceiveMessageDlg` ("Mitteilung senden"), made once and
// reused: the logic `MessageSender` decides the targets and builds the line; the memo never
// takes more text than one line can carry.
#include "master/core/screens/MessageSender.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TReceiveMessageDlg;
}

namespace varnel::master {

class ReusedWindowParent;

class TReceiveMessageDlg : public QDialog {
    Q_OBJECT
public:
    explicit TReceiveMessageDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TReceiveMessageDlg() override;

    MessageSender& logic() { return sender; }

private:
    void keepWithinLimit();

    std::unique_ptr<Ui::TReceiveMessageDlg> ui;
    // Opens it over the window it was opened from.
    ReusedWindowParent* overOpener = nullptr;
    TMainObject& main;
    MessageSender sender;
};

} // namespace varnel::master
