#pragma once
// The browser-options dialog `TInternetPropsDlg` ("Browser starten"), made once by the console
// and reused: the start address with its history and the kiosk browser's options, which keep
// their state from one opening to the next. "Aktivieren" closes it with OK once
// TInternetPropsLogic has taken the values.
#include "master/core/console/TInternetPropsLogic.h"
#include "platform/ui/HelpTopics.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;

namespace Ui {
class TInternetPropsDlg;
}

namespace varnel::master {

class TInternetPropsDlg : public QDialog {
    Q_OBJECT

public:
    explicit TInternetPropsDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TInternetPropsDlg() override;

    TInternetPropsLogic& logic() { return browser; }
    void setHelpOpener(OpenHelpTopic opener);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showAddresses();
    void activate();
    void setAllOptions(bool on);

    std::unique_ptr<Ui::TInternetPropsDlg> ui;
    TMainObject& main;
    TInternetPropsLogic browser;
    std::array<QCheckBox*, TInternetPropsLogic::OptionCount> options{};
    OpenHelpTopic help;
};

} // namespace varnel::master
