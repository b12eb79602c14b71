#pragma once
// The driver's spin locks. Each lock has a rank; a thread may only take a lock of a higher rank
// than every lock it holds, so the order control, policy slot, policy, rule set, logger holds
// everywhere. A violation is written to the debug output (tests watch for it).
#include <mutex>

namespace varnel::pktwarden {

class Kernel;

enum class LockRank : int { Control = 0, PolicySlot, Policy, RuleSet, Logger };

class KernelLock {
public:
    KernelLock(Kernel& kernel, LockRank rank);
    KernelLock(const KernelLock&) = delete;
    KernelLock& operator=(const KernelLock&) = delete;

    void acquire();
    void release();

private:
    Kernel& kernel_;
    LockRank rank_;
    std::mutex mutex_;
};

// Holds a lock for one scope.
class LockHolder {
public:
    explicit LockHolder(KernelLock& lock) : lock_(lock) { lock_.acquire(); }
    ~LockHolder() { lock_.release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    KernelLock& lock_;
};

} // namespace varnel::pktwarden
