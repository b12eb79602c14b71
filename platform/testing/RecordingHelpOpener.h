#pragma once
// Tests only: a help opener that records the topics it was asked to open.
#include "platform/HelpOpener.h"

#include <string>
#include <vector>

namespace varnel::testing {

class RecordingHelpOpener : public HelpOpener {
public:
    bool openTopic(const std::string& topic, std::string&, LateFailure = {}) override
    {
        opened.push_back(topic);
        return true;
    }

    std::vector<std::string> opened;
};

} // namespace varnel::testing
