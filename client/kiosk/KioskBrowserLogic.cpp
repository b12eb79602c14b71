#include "client/kiosk/KioskBrowserLogic.h"

#include <algorithm>

namespace varnel::client {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

} // namespace

std::optional<std::string> KioskBrowserLogic::OpenKiosk(const BrowserFlags& flags, const std::string& address)
{
    openedByProgram_ = true;
    flags_ = flags;
    startAddress_ = address;
    Controls controls;
    if (flags.isSet(BrowserSwitch::AddressBarVisible))
        controls.topPanelHeight = TallTopPanel;
    if (flags.isSet(BrowserSwitch::AddressEditable))
        controls.addressEnabled = controls.searchEnabled = true;
    if (flags.isSet(BrowserSwitch::NavigationButtonsVisible))
        controls.backEnabled = controls.forwardEnabled = controls.searchEnabled = true;
    if (flags.isSet(BrowserSwitch::CloseAllowed))
        controls.quitEnabled = controls.windowButtonsEnabled = true;
    controls_ = controls;
    if (!flags.isSet(BrowserSwitch::PassStartAddress))
        return std::nullopt;
    if (!contains(addressList_, address)) {
        addressList_.push_back(address);
        history_.push_back(address);
        currentIndex_ = int(history_.size()) - 1;
    }
    addressText_ = address;
    return typedNavigation(address);
}

bool KioskBrowserLogic::beforeNavigate(const std::string& address, bool byWindow)
{
    // Links are not followed once the first page is there; what the window asks for is. A
    // cancelled link leaves the history and the address box on the page that is still shown.
    if (!byWindow && !openedByProgram_ && !flags_.isSet(BrowserSwitch::LinksActive))
        return true;
    const auto known = std::find(history_.begin(), history_.end(), address);
    if (known != history_.end()) {
        currentIndex_ = int(known - history_.begin());
    } else {
        // A new address after going back drops the entries that were ahead of the current one.
        if (currentIndex_ >= 0 && currentIndex_ < int(history_.size()) - 1)
            history_.erase(history_.begin() + currentIndex_ + 1, history_.end());
        history_.push_back(address);
        currentIndex_ = int(history_.size()) - 1;
    }
    if (typedNavigation_) {
        typedNavigation_ = false;
        putOnTopOfList(address);
    }
    addressText_ = address;
    return false;
}

bool KioskBrowserLogic::newWindow() const
{
    return !openedByProgram_ && !flags_.isSet(BrowserSwitch::PopupsAllowed);
}

std::string KioskBrowserLogic::search()
{
    if (!contains(addressList_, addressText_))
        addressList_.push_back(addressText_);
    return addressText_;
}

std::optional<std::string> KioskBrowserLogic::back()
{
    if (currentIndex_ <= 0)
        return std::nullopt;
    addressText_ = history_[std::size_t(currentIndex_ - 1)];
    return typedNavigation(addressText_);
}

std::optional<std::string> KioskBrowserLogic::forward()
{
    if (currentIndex_ + 1 >= int(history_.size()))
        return std::nullopt;
    addressText_ = history_[std::size_t(currentIndex_ + 1)];
    return typedNavigation(addressText_);
}

std::string KioskBrowserLogic::reload()
{
    return typedNavigation(addressText_);
}

std::string KioskBrowserLogic::typedNavigation(const std::string& address)
{
    typedNavigation_ = true;
    return address;
}

void KioskBrowserLogic::putOnTopOfList(const std::string& address)
{
    addressList_.erase(std::remove(addressList_.begin(), addressList_.end(), address), addressList_.end());
    addressList_.insert(addressList_.begin(), address);
}

} // namespace varnel::client
