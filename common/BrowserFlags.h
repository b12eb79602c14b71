#pragma once
// Browser flags: the '0'/'1' text that switches the pupil PC's kiosk browser and its options.
#include <cstddef>
#include <string>
#include <string_view>

namespace varnel {

enum class BrowserSwitch : int {
    Open = 0,                  // '1' opens the kiosk browser, '0' closes it
    AddressBarVisible = 1,
    AddressEditable = 2,
    LinksActive = 3,
    PopupsAllowed = 4,
    NavigationButtonsVisible = 5,
    RightButtonActive = 6,
    CloseAllowed = 7,
    PassStartAddress = 8,      // the profile's start address is handed to the browser
};

class BrowserFlags {
public:
    // The text that closes the browser (eight characters, as the console sets it).
    static constexpr std::string_view Off = "00000000";
    static constexpr std::size_t OptionsLength = 9;

    // What the browser-options dialog offers; the dialog always opens the browser.
    struct Options {
        bool addressBarVisible = false;
        bool addressEditable = false;
        bool linksActive = false;
        bool popupsAllowed = false;
        bool navigationButtonsVisible = false;
        bool rightButtonActive = false;
        bool closeAllowed = false;
        bool passStartAddress = false;
    };

    BrowserFlags() : text_(Off) {}
    explicit BrowserFlags(std::string text) : text_(std::move(text)) {}
    // Nine characters, position 0 '1', as the browser-options dialog writes them.
    static BrowserFlags fromOptions(const Options& options);

    const std::string& text() const { return text_; }
    // A position beyond the end of the text, or holding anything but '1', is off.
    bool isSet(BrowserSwitch which) const;
    bool opensBrowser() const { return isSet(BrowserSwitch::Open); }
    Options options() const;

    bool operator==(const BrowserFlags&) const = default;

private:
    std::string text_;
};

} // namespace varnel
