#include "driver/core/PolicyStore.h"

#include "driver/core/DebugOutput.h"
#include "driver/core/DriverStatus.h"
#include "driver/core/Kernel.h"
#include "driver/core/PoolMemory.h"

namespace varnel::pktwarden {

PolicyStore::PolicyStore(Kernel& kernel) : kernel_(kernel), slotLock_(kernel, LockRank::PolicySlot) {}

PolicyStore::~PolicyStore()
{
    if (exists())
        destroy();
}

bool PolicyStore::exists()
{
    LockHolder holder(slotLock_);
    return policy_ != nullptr;
}

std::uint32_t PolicyStore::create()
{
    DebugOutput debug(kernel_);
    LockHolder holder(slotLock_);
    if (policy_) {
        debug.print("FWCreatePolicy", "A policy already exists.");
        return FW_STATUS_INVALID_PARAMETER;
    }
    policy_ = poolNew<FWPolicy>(kernel_, kernel_);
    if (!policy_) {
        debug.print("FWNewPolicy", "Can't allocate memory for policy.");
        debug.print("FWCreatePolicy", "Can't create policy.");
        return FW_STATUS_INVALID_PARAMETER;
    }
    return STATUS_SUCCESS;
}

std::uint32_t PolicyStore::destroy()
{
    FWPolicy* policy = nullptr;
    {
        LockHolder holder(slotLock_);
        policy = policy_;
        policy_ = nullptr;
    }
    if (!policy) {
        DebugOutput(kernel_).print("FWDestroyPolicy", "A policy does not exist.");
        return FW_STATUS_INVALID_PARAMETER;
    }
    release(policy);
    return STATUS_SUCCESS;
}

FWRuleSet* PolicyStore::registerRuleSet(std::uint32_t& status)
{
    FWPolicy* policy = acquire();
    if (!policy) {
        status = FW_STATUS_INVALID_PARAMETER;
        return nullptr;
    }
    FWRuleSet* ruleSet = nullptr;
    {
        LockHolder holder(policy->lock);
        ruleSet = poolNew<FWRuleSet>(kernel_, kernel_);
        if (ruleSet) {
            FWRuleSet** tail = &policy->firstRuleSet;
            while (*tail)
                tail = &(*tail)->next;
            *tail = ruleSet;
            ++policy->ruleSetCount;
        }
    }
    release(policy);
    status = ruleSet ? STATUS_SUCCESS : FW_STATUS_INVALID_PARAMETER;
    return ruleSet;
}

std::uint32_t PolicyStore::insertRule(FWRuleSet* ruleSet, const FWRule* rule, int kind)
{
    if (!ruleSet || !rule || kind < RuleKindIP || kind > RuleKindICMP)
        return FW_STATUS_INVALID_PARAMETER;
    LockHolder holder(ruleSet->lock);
    auto* copy = poolNew<FWRule>(kernel_, *rule);
    if (!copy)
        return FW_STATUS_INVALID_PARAMETER;
    copy->next = nullptr;
    FWRuleList& list = ruleSet->lists[kind - 1];
    if (list.last)
        list.last->next = copy;
    else
        list.first = copy;
    list.last = copy;
    ++list.count;
    return STATUS_SUCCESS;
}

FWPolicy* PolicyStore::acquire()
{
    LockHolder holder(slotLock_);
    if (policy_)
        policy_->references.fetch_add(1, std::memory_order_relaxed);
    return policy_;
}

void PolicyStore::release(FWPolicy* policy)
{
    if (policy && policy->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        freePolicy(policy);
}

void PolicyStore::freePolicy(FWPolicy* policy)
{
    {
        LockHolder holder(policy->lock);
        for (FWRuleSet* ruleSet = policy->firstRuleSet; ruleSet;) {
            FWRuleSet* next = ruleSet->next;
            freeRuleSet(ruleSet);
            ruleSet = next;
        }
        policy->firstRuleSet = nullptr;
        policy->ruleSetCount = 0;
    }
    poolDelete(kernel_, policy);
}

void PolicyStore::freeRuleSet(FWRuleSet* ruleSet)
{
    for (FWRuleList& list : ruleSet->lists)
        freeRulesQueue(list);
    poolDelete(kernel_, ruleSet);
}

void PolicyStore::freeRulesQueue(FWRuleList& list)
{
    for (FWRule* rule = list.first; rule;) {
        FWRule* next = rule->next;
        poolDelete(kernel_, rule);
        rule = next;
    }
    list = FWRuleList{};
}

} // namespace varnel::pktwarden
