#include "driver/core/DriverStatus.h"

namespace varnel::pktwarden {

std::uint32_t translateStatus(std::uint32_t status)
{
    switch (status) {
    case FW_STATUS_NO_MORE_ENTRIES: return STATUS_NO_MORE_ENTRIES;
    case FW_STATUS_NOT_READY: return STATUS_DEVICE_NOT_READY;
    case FW_STATUS_INVALID_BUFFER_SIZE: return STATUS_INVALID_BUFFER_SIZE;
    case FW_STATUS_INVALID_PARAMETER: return STATUS_INVALID_PARAMETER;
    case FW_STATUS_BUFFER_TOO_SMALL: return STATUS_BUFFER_TOO_SMALL;
    case STATUS_PENDING:
    case STATUS_BUFFER_OVERFLOW:
    case STATUS_UNSUCCESSFUL:
    case STATUS_INSUFFICIENT_RESOURCES:
    case STATUS_NOT_SUPPORTED:
        return status;
    default:
        return succeeded(status) ? status : STATUS_UNSUCCESSFUL;
    }
}

} // namespace varnel::pktwarden
