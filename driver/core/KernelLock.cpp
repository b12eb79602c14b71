#include "driver/core/KernelLock.h"

#include "driver/core/DebugOutput.h"

namespace varnel::pktwarden {

namespace {

// Bit n set: this thread holds a lock of rank n.
thread_local unsigned heldRanks = 0;

unsigned bitOf(LockRank rank) { return 1u << static_cast<int>(rank); }

} // namespace

KernelLock::KernelLock(Kernel& kernel, LockRank rank) : kernel_(kernel), rank_(rank) {}

void KernelLock::acquire()
{
    // Any held lock of this rank or a later one breaks the order.
    if (heldRanks >= bitOf(rank_))
        DebugOutput(kernel_).print("KernelLock", "Lock order violated: rank %d taken while holding %#x.",
                                   static_cast<int>(rank_), heldRanks);
    mutex_.lock();
    heldRanks |= bitOf(rank_);
}

void KernelLock::release()
{
    heldRanks &= ~bitOf(rank_);
    mutex_.unlock();
}

} // namespace varnel::pktwarden
