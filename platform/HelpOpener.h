#pragma once
// Help for the programs' windows: each window names its topic by a keyword ("inhalt",
// "aktuellebildschirminhalte", "programmanmeldung", ...) and its "Hilfe" button opens that topic's page.
#include <string>

namespace varnel {

class HelpOpener {
public:
    virtual ~HelpOpener() = default;
    // Shows the page of `topic` without waiting for it to be closed; false with `error` set when
    // the topic has no page or the page cannot be shown.
    virtual bool openTopic(const std::string& topic, std::string& error) = 0;
};

} // namespace varnel
