#pragma once
// Objects in the driver's tagged non-paged pool, zero-filled before construction like every
// structure the driver allocates.
#include "driver/core/Kernel.h"

#include <cstring>
#include <new>
#include <utility>

namespace varnel::pktwarden {

template <typename T, typename... Args>
T* poolNew(Kernel& kernel, Args&&... args)
{
    void* block = kernel.allocatePool(PoolType::NonPaged, sizeof(T), PoolTag);
    if (!block)
        return nullptr;
    std::memset(block, 0, sizeof(T));
    return new (block) T(std::forward<Args>(args)...);
}

template <typename T>
void poolDelete(Kernel& kernel, T* object)
{
    if (!object)
        return;
    object->~T();
    kernel.freePool(object);
}

} // namespace varnel::pktwarden
