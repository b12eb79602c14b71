#pragma once
// Who is at the other end of a TCP connection between two programs of this PC: the user who owns
// the peer's socket, asked from the kernel's socket diagnostics (NETLINK_SOCK_DIAG), which know
// every socket of the network namespace. A root helper uses it to obey only the agent.
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace varnel {

// The owner of the socket at the far end of the connected TCP socket `connection` (IPv4 or IPv6);
// nothing, with `error` set, when the peer is no socket of this PC or the kernel cannot tell.
// A listener's end that it has not taken up yet (its side of the handshake not complete, or its
// queue full) has no owner to tell: then `error` is PeerNotSetUp, and asking again later may answer.
std::optional<uid_t> localTcpPeerOwner(int connection, std::string& error);

inline constexpr std::string_view PeerNotSetUp = "the peer has not taken up the connection yet";

} // namespace varnel
