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

// The highest offset of the plan: a base port is usable only when P to P + this lie in 1..65535.
inline constexpr int HighestPortOffset = static_cast<int>(PortOffset::Firewall);

constexpr bool isUsableBasePort(int basePort) { return basePort >= 1 && basePort <= 65535 - HighestPortOffset; }

} // namespace varnel
