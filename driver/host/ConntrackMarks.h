#pragma once
// Forgets the connections whose conntrack mark carries a bit, at once, so that the next packet of
// each is asked again (the kernel picks up a connection in mid-stream as new).
#include <cstdint>
#include <string>

namespace varnel::pktwarden {

class ConntrackMarks {
public:
    // Deletes every conntrack entry, IPv4 and IPv6, that carries a bit of `mark`; false with
    // `error` when the kernel refused.
    static bool forgetMarked(std::uint32_t mark, std::string& error);
};

} // namespace varnel::pktwarden
