#pragma once
// The firewall component over the packet filter's control device (the socket "PktWarden").
#include "platform/Firewall.h"

#include <string>

namespace varnel {

class PktWardenFirewall : public Firewall {
public:
    explicit PktWardenFirewall(std::string socketDir);

    bool activate(const std::string& policyPath, std::string& error) override;
    bool deactivate(std::string& error) override;

private:
    std::string socketDir_;
};

} // namespace varnel
