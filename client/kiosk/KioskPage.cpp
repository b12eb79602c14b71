#include "client/kiosk/KioskPage.h"

namespace varnel::client {

namespace {

// Stands in for the new window a page asked for: it only learns the address the window would
// load, hands it on and goes.
class PopupCatcher : public QWebEnginePage {
public:
    PopupCatcher(QWebEngineProfile* profile, KioskPage& kiosk)
        : QWebEnginePage(profile, &kiosk)
        , kiosk_(kiosk)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && !handedOn_) {
            handedOn_ = true;
            emit kiosk_.popupRequested(url);
            deleteLater();
        }
        return false;
    }

private:
    KioskPage& kiosk_;
    bool handedOn_ = false;
};

} // namespace

KioskPage::KioskPage(QWebEngineProfile* profile, Rules rules, QObject* parent)
    : QWebEnginePage(profile, parent)
    , rules_(std::move(rules))
{
}

bool KioskPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Frames of a page that may be shown belong to it.
    if (!isMainFrame || !rules_.beforeNavigate)
        return true;
    // Loads and reloads come from the window's own buttons and address box, and a server's
    // redirect belongs to the load it answers; links, forms and scripts come from the page.
    const bool byWindow = type == NavigationTypeTyped || type == NavigationTypeReload || type == NavigationTypeRedirect;
    return !rules_.beforeNavigate(url, byWindow);
}

QWebEnginePage* KioskPage::createWindow(WebWindowType)
{
    if (rules_.newWindow && rules_.newWindow())
        return nullptr;
    return new PopupCatcher(profile(), *this);
}

} // namespace varnel::client
