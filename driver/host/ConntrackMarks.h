#pragma once
// The conntrack mark of the connections the hook let through: set on a connection together with
// its packet's verdict, and every marked connection forgotten at once when the policy changes,
// so that its next packet is asked again (the kernel picks up a connection in mid-stream as new).
#include <cstdint>
#include <string>

struct nlmsghdr;

namespace varnel::pktwarden {

class ConntrackMarks {
public:
    // Adds to a queue verdict the attributes that set `mark`'s bits on the packet's connection.
    static void putSetMark(nlmsghdr* verdict, std::uint32_t mark);

    // Deletes every conntrack entry, IPv4 and IPv6, that carries a bit of `mark`; false with
    // `error` when the kernel refused.
    static bool forgetMarked(std::uint32_t mark, std::string& error);
};

} // namespace varnel::pktwarden
