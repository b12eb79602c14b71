#pragma once
// The rule store: one policy, a chain of rule sets in loading order (one per rule file), each
// with four rule lists. Packets hold a counted reference to the policy while they are matched,
// so destroying the policy only detaches it and the last reference frees it.
#include "driver/core/FWRule.h"
#include "driver/core/KernelLock.h"

#include <atomic>
#include <cstdint>

namespace varnel::pktwarden {

class Kernel;

struct FWRuleList {
    FWRule* first = nullptr;
    FWRule* last = nullptr;
    std::uint32_t count = 0;
};

struct FWRuleSet {
    explicit FWRuleSet(Kernel& kernel) : lock(kernel, LockRank::RuleSet) {}
    FWRuleSet* next = nullptr;
    KernelLock lock;
    FWRuleList lists[4]; // IP, TCP, UDP, ICMP: index RuleKind - 1
};

struct FWPolicy {
    explicit FWPolicy(Kernel& kernel) : lock(kernel, LockRank::Policy) {}
    KernelLock lock;
    FWRuleSet* firstRuleSet = nullptr;
    std::uint32_t ruleSetCount = 0;
    std::atomic<std::uint32_t> references{1}; // the store's own reference, while attached
};

class PolicyStore {
public:
    explicit PolicyStore(Kernel& kernel);
    ~PolicyStore();
    PolicyStore(const PolicyStore&) = delete;
    PolicyStore& operator=(const PolicyStore&) = delete;

    bool exists();
    std::uint32_t create();  // FWCreatePolicy
    std::uint32_t destroy(); // FWDestroyPolicy

    // FWRegisterRuleSet: appends an empty rule set; nullptr and `status` on failure.
    FWRuleSet* registerRuleSet(std::uint32_t& status);

    // FWInsertRule: appends a copy of `rule` to the list of `kind` (1 IP .. 4 ICMP).
    std::uint32_t insertRule(FWRuleSet* ruleSet, const FWRule* rule, int kind);

    // A counted reference for one packet's matching; nullptr when there is no policy.
    FWPolicy* acquire();
    void release(FWPolicy* policy);

private:
    void freePolicy(FWPolicy* policy);
    void freeRuleSet(FWRuleSet* ruleSet);
    void freeRulesQueue(FWRuleList& list);

    Kernel& kernel_;
    KernelLock slotLock_;
    FWPolicy* policy_ = nullptr;
};

} // namespace varnel::pktwarden
