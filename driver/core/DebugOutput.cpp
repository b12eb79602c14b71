#include "driver/core/DebugOutput.h"

#include "driver/core/Kernel.h"

#include <cstdio>

namespace varnel::pktwarden {

void DebugOutput::print(const char* routine, const char* format, ...)
{
    char line[512];
    int used = std::snprintf(line, sizeof line, "%s%s - ", DebugPrefix, routine);
    if (used < 0 || static_cast<std::size_t>(used) >= sizeof line)
        used = 0;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line + used, sizeof line - used, format, arguments);
    va_end(arguments);
    kernel_.debugPrint(line);
}

} // namespace varnel::pktwarden
