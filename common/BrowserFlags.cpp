#include "common/BrowserFlags.h"

namespace varnel {

BrowserFlags BrowserFlags::fromOptions(const Options& options)
{
    const bool switches[OptionsLength] = {true,
                                          options.addressBarVisible,
                                          options.addressEditable,
                                          options.linksActive,
                                          options.popupsAllowed,
                                          options.navigationButtonsVisible,
                                          options.rightButtonActive,
                                          options.closeAllowed,
                                          options.passStartAddress};
    std::string text;
    for (bool on : switches)
        text += on ? '1' : '0';
    return BrowserFlags(std::move(text));
}

bool BrowserFlags::isSet(BrowserSwitch which) const
{
    const auto position = static_cast<std::size_t>(which);
    return position < text_.size() && text_[position] == '1';
}

BrowserFlags::Options BrowserFlags::options() const
{
    using S = BrowserSwitch;
    return {isSet(S::AddressBarVisible), isSet(S::AddressEditable),     isSet(S::LinksActive),
            isSet(S::PopupsAllowed),     isSet(S::NavigationButtonsVisible), isSet(S::RightButtonActive),
            isSet(S::CloseAllowed),      isSet(S::PassStartAddress)};
}

} // namespace varnel
