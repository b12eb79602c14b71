#pragma once
// The connection dialog: server, port, the PC's name and its room, the proxy port, and the buttons
// that ask the master for its rooms and register the PC. It shows what its logic
// (TConnectOptionsLogic) holds, passes the clicks on and shows the messages; nothing waits.
#include "client/core/RegistrationPrompt.h"
#include "client/core/TConnectOptionsLogic.h"
#include "platform/ui/HelpTopics.h"

#include <QDialog>

#include <functional>
#include <memory>

class QMessageBox;

namespace Ui {
class TConnectOptionsDlg;
}

namespace varnel::client {

class TInstallOptionsDlg;

class TConnectOptionsDlg : public QDialog, public RegistrationPrompt {
    Q_OBJECT
public:
    struct Parts {
        TMainObject& settings;
        TreeManager& documents;
        SystemPower& power;
        TInstallOptionsDlg& installOptions;
    };

    explicit TConnectOptionsDlg(Parts parts, ConnectOptionsTimings timings = {}, QWidget* parent = nullptr);
    ~TConnectOptionsDlg() override;

    // Opens the dialog; `done` runs once when it has closed.
    void ask(std::function<void()> done);

    TConnectOptionsLogic& logic() { return logic_; }
    // Opens the dialog's help topic; without one "Hilfe" stays disabled.
    void setHelpOpener(OpenHelpTopic opener);
    QMessageBox* message() const { return message_; }

    void information(const QString& text, std::function<void()> then) override;
    void error(const QString& text, std::function<void()> then) override;
    void showInstallOptions(std::function<void(const QStringList& failedSteps)> done) override;

private:
    void showLogic();
    void takeEdits();
    void showMessage(int icon, const QString& text, std::function<void()> then);

    std::unique_ptr<Ui::TConnectOptionsDlg> ui;
    TInstallOptionsDlg& installOptions_;
    TConnectOptionsLogic logic_;
    std::function<void()> done_;
    QMessageBox* message_ = nullptr;
};

} // namespace varnel::client
