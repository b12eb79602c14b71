#pragma once
// The kiosk browser's web page: every navigation of the main frame and every new window a page
// asks for is put to the window first, which may cancel it. A new window that is allowed opens
// in the kiosk window itself, so the pupil never gets a browser window without the kiosk's rules.
#include <QWebEnginePage>

#include <functional>

namespace varnel::client {

class KioskPage : public QWebEnginePage {
    Q_OBJECT
public:
    struct Rules {
        // Before a main-frame navigation; `byWindow` when the kiosk window itself asked for it.
        // True cancels it.
        std::function<bool(const QUrl& url, bool byWindow)> beforeNavigate;
        // True cancels the new window.
        std::function<bool()> newWindow;
    };

    KioskPage(QWebEngineProfile* profile, Rules rules, QObject* parent = nullptr);

signals:
    // An allowed pop-up's address, to be shown in the kiosk window.
    void popupRequested(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    Rules rules_;
};

} // namespace varnel::client
