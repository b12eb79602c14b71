#pragma once
// The lock-text dialog `TDisableTextDlg` ("Textvorlage"), made once by the console and reused:
// it edits the setting `Disabletext`, which both its buttons store; only "Aktivieren" closes it
// with OK, upon which the console locks the screens.
#include "platform/ui/HelpTopics.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TDisableTextDlg;
}

namespace varnel::master {

class TMainObject;

class TDisableTextDlg : public QDialog {
    Q_OBJECT

public:
    explicit TDisableTextDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TDisableTextDlg() override;

    void setHelpOpener(OpenHelpTopic opener);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Stores the text as `Disabletext`, then closes with `result`.
    void storeAndClose(int result);

    std::unique_ptr<Ui::TDisableTextDlg> ui;
    TMainObject& main;
    OpenHelpTopic help;
};

} // namespace varnel::master
