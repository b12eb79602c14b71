#pragma once
// What the kiosk browser `TBrowserDlg` decides, free of widgets and of the web engine: which
// controls the `BrowserFlags` allow, the history of visited addresses with its current index, the
// address box's list, and whether a navigation or a pop-up window is cancelled. The window shows
// `controls()` and carries out the navigations the logic returns.
#include "common/BrowserFlags.h"

#include <optional>
#include <string>
#include <vector>

namespace varnel::client {

class KioskBrowserLogic {
public:
    static constexpr int TallTopPanel = 80;  // with the address row
    static constexpr int ShortTopPanel = 42; // without it

    struct Controls {
        int topPanelHeight = ShortTopPanel;
        bool quitEnabled = false;       // "Beenden"
        bool backEnabled = false;       // "Zurück"
        bool forwardEnabled = false;    // "Weiter"
        bool searchEnabled = false;     // "Suchen"
        bool windowButtonsEnabled = false;
        bool addressEnabled = false;    // the address box
        bool operator==(const Controls&) const = default;
    };

    // Configures the window for `flags` and gives the address to load, when the flags hand over one.
    std::optional<std::string> OpenKiosk(const BrowserFlags& flags, const std::string& address);

    // Before each navigation of the page to `address`. `byWindow`: the window itself asked for it
    // (its buttons, the address box, the start address) rather than the page (a link, a script).
    // True when the navigation is cancelled; a cancelled one changes neither the history nor the
    // address box.
    bool beforeNavigate(const std::string& address, bool byWindow);
    // A page asks for a new window; true when it is cancelled.
    bool newWindow() const;
    // A page has completed loading: from now on the flags decide about links and pop-ups.
    void downloadComplete() { openedByProgram_ = false; }

    // The address box's text as typed by the pupil.
    void setAddressText(std::string text) { addressText_ = std::move(text); }
    // "Suchen" or Enter in the address box: the address to load.
    std::string search();
    // "Zurück", "Weiter", "Neu laden": the address to load, or nothing.
    std::optional<std::string> back();
    std::optional<std::string> forward();
    std::string reload();

    const Controls& controls() const { return controls_; }
    const BrowserFlags& flags() const { return flags_; }
    const std::string& startAddress() const { return startAddress_; }
    const std::string& addressText() const { return addressText_; }
    const std::vector<std::string>& addressList() const { return addressList_; }
    const std::vector<std::string>& history() const { return history_; }
    int currentIndex() const { return currentIndex_; }
    bool openedByProgram() const { return openedByProgram_; }

private:
    std::string typedNavigation(const std::string& address);
    void putOnTopOfList(const std::string& address);

    BrowserFlags flags_;
    std::string startAddress_;
    bool openedByProgram_ = false;
    bool typedNavigation_ = false;
    std::vector<std::string> history_;
    int currentIndex_ = -1;
    std::vector<std::string> addressList_;
    std::string addressText_;
    Controls controls_;
};

} // namespace varnel::client
