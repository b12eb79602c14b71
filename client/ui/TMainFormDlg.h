#pragma once
// The agent's main window: a borderless shaped window that shows the client's name, port, server
// and room for about four seconds after the start, then gives way to the notification-area icon
// with its menu ("Optionen", "Beenden", each behind the teacher sign-in). Closing it ends the
// program, except while a lesson task runs.
#include "client/ui/TrayLayer.h"
#include "platform/ui/HelpTopics.h"

#include <QMenu>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TMainFormDlg;
}

namespace varnel::client {

class ClientAgent;
class TLoginDlg;

class TMainFormDlg : public QWidget {
    Q_OBJECT
public:
    TMainFormDlg(ClientAgent& agent, TrayLayer::Host trayHost = TrayLayer::Host::Automatic, QWidget* parent = nullptr);
    ~TMainFormDlg() override;

    TrayLayer& tray() { return tray_; }
    QMenu& popupMenu() { return PopupMenu1; }
    TLoginDlg& loginDialog() { return *loginDlg_; }
    // Opens a help topic for the sign-in dialog's "Hilfe".
    void setHelpOpener(OpenHelpTopic opener);

    // Another start of the program: the window comes to the front while it is shown.
    void bringToFront();

signals:
    // The window has closed for good; the program ends.
    void finished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showSettings();
    void hideToTray();
    void OptionenClick();
    void BeendenClick();
    QPainterPath outline() const;

    std::unique_ptr<Ui::TMainFormDlg> ui;
    ClientAgent& agent_;
    TrayLayer tray_;
    QMenu PopupMenu1;
    std::unique_ptr<TLoginDlg> loginDlg_;
    bool firstActivation_ = true;
    bool closed_ = false;
};

} // namespace varnel::client
