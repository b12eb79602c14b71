#pragma once
// Tests only: records what the firewall service asks of the firewall, with the policy file's
// content at the moment of each activation, and fails on request.
#include "platform/Firewall.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace varnel::testing {

class RecordingFirewall : public Firewall {
public:
    struct Call {
        std::string what; // "activate" or "deactivate"
        std::string policyPath;
        std::string policyContent;
    };

    bool activate(const std::string& policyPath, std::string& error) override
    {
        std::ifstream file(policyPath, std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        calls.push_back({"activate", policyPath, content.str()});
        error = failWith;
        return failWith.empty();
    }

    bool deactivate(std::string& error) override
    {
        calls.push_back({"deactivate", {}, {}});
        error = failWith;
        return failWith.empty();
    }

    std::vector<Call> calls;
    std::string failWith; // an error text makes every call fail with it
};

} // namespace varnel::testing
