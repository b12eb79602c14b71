#pragma once
// The firewall component the firewall service drives: puts the rules of a policy file in
// force in the packet filter, or lifts all filtering.
#include <string>

namespace varnel {

class Firewall {
public:
    virtual ~Firewall() = default;
    // Initialises the packet filter when needed, drops every rule set loaded before and loads
    // the policy file at `policyPath`; false with `error` set on failure.
    virtual bool activate(const std::string& policyPath, std::string& error) = 0;
    // Drops every rule set and switches filtering off; false with `error` set on failure.
    virtual bool deactivate(std::string& error) = 0;
};

} // namespace varnel
