#pragma once
// The kiosk browser "Varnel Webbrowser": a maximised window above all others without title-bar
// buttons, whose address row, buttons, links and pop-up windows the `BrowserFlags` allow or not.
// Created once; `OpenKiosk` configures and shows it, "Beenden" and the agent hide it, and its
// history and address list last as long as the process. The rules live in `KioskBrowserLogic`.
#include "client/kiosk/KioskBrowserLogic.h"

#include <QWidget>

#include <memory>

class QWebEngineProfile;
class QWebEngineView;

namespace Ui {
class TBrowserDlg;
}

namespace varnel::client {

class KioskPage;

class TBrowserDlg : public QWidget {
    Q_OBJECT
public:
    explicit TBrowserDlg(QWidget* parent = nullptr);
    ~TBrowserDlg() override;

    void OpenKiosk(const BrowserFlags& flags, const std::string& address);

    const KioskBrowserLogic& logic() const { return logic_; }
    QWebEngineView& view() { return *view_; }

protected:
    // Closing through the window manager hides the window as "Beenden" does, and only when the
    // flags allow "Beenden"; minimising needs the window buttons.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showControls();
    void navigate(const std::string& address);
    bool beforeNavigate(const QUrl& url, bool byWindow);
    void showAddressList();
    void SuchenClick();
    void ZurueckClick();
    void WeiterClick();
    void NeuLadenClick();

    std::unique_ptr<Ui::TBrowserDlg> ui_;
    KioskBrowserLogic logic_;
    QWebEngineProfile* profile_;
    KioskPage* page_;
    QWebEngineView* view_;
};

} // namespace varnel::client
