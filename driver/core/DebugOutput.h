#pragma once
// Formats the driver's debug lines: "PktWarden.sys : " + routine + " - " + text.
#include <cstdarg>

namespace varnel::pktwarden {

class Kernel;

inline constexpr const char* DebugPrefix = "PktWarden.sys : ";

class DebugOutput {
public:
    explicit DebugOutput(Kernel& kernel) : kernel_(kernel) {}

    // printf-style text; a line longer than the buffer is cut.
    void print(const char* routine, const char* format, ...) __attribute__((format(printf, 3, 4)));

private:
    Kernel& kernel_;
};

} // namespace varnel::pktwarden
