#pragma once
// Help for the programs' windows: each window names its topic by a keyword ("inhalt",
// "aktuellebildschirminhalte", "programmanmeldung", ...) and its "Hilfe" button opens that topic's page.
#include <functional>
#include <string>

namespace varnel {

class HelpOpener {
public:
    // Told, from the event loop, why the opener that was started could not show the page after all
    // (no browser for it: `gio open` ends with a failure).
    using LateFailure = std::function<void(const std::string& reason)>;

    virtual ~HelpOpener() = default;
    // Shows the page of `topic` without waiting for it to be closed; false with `error` set when
    // the topic has no page or the page cannot be shown; `lateFailure` hears of a failure that
    // comes to light only later.
    virtual bool openTopic(const std::string& topic, std::string& error, LateFailure lateFailure = {}) = 0;
};

} // namespace varnel
