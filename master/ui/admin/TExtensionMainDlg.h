#pragma once
// The extras window ("Erweiterte Funktionen"): four large buttons, each opening the administration
// window that its area registered with the central object (ExtrasOpeners), with a grey line of
// explanation. A button without a registered window is disabled; while an opened window is open,
// the four buttons wait for it to close.
#include "master/core/admin/ExtrasOpeners.h"

#include <QWidget>
#include <memory>

class QPushButton;

namespace Ui {
class TExtensionMainDlg;
}

namespace varnel::master {

class TExtensionMainDlg : public QWidget {
    Q_OBJECT

public:
    explicit TExtensionMainDlg(admin::ExtrasOpeners& openers, QWidget* parent = nullptr);
    ~TExtensionMainDlg() override;

    QPushButton* button(admin::ExtrasOpeners::Extra which) const;

private:
    void offerButtons();

    std::unique_ptr<Ui::TExtensionMainDlg> ui;
    admin::ExtrasOpeners& openers;
};

} // namespace varnel::master
