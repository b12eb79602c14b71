#pragma once
// The port plan: every TCP port of the system is the base port plus a fixed offset.
#include <cstdint>

namespace varnel {

inline constexpr int DefaultBasePort = 57000;

enum class PortOffset : int {
    MasterCommand = 0,
    ClientCommand = 1,
    FtpData = 2,
    Ftp = 3,
    Image = 4,
    Restriction = 5,
    Lesson = 9,
    Firewall = 10,
};

constexpr int portFor(int basePort, PortOffset offset) { return basePort + static_cast<int>(offset); }

} // namespace varnel
