#include "platform/SocketPeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace varnel {

namespace {

struct Netlink {
    int fd = -1;
    ~Netlink()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Port and address of one end, as inet_diag's socket id holds them (network order).
void fill(const sockaddr_storage& end, __be16& port, __be32 (&address)[4])
{
    if (end.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(end);
        port = v4.sin_port;
        std::memcpy(address, &v4.sin_addr, sizeof v4.sin_addr);
    } else {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(end);
        port = v6.sin6_port;
        std::memcpy(address, &v6.sin6_addr, sizeof v6.sin6_addr);
    }
}

std::string systemError(const char* what, int number) { return std::string(what) + ": " + std::strerror(number); }

} // namespace

std::optional<uid_t> localTcpPeerOwner(int connection, std::string& error)
{
    sockaddr_storage local{}, peer{};
    socklen_t localSize = sizeof local, peerSize = sizeof peer;
    if (::getsockname(connection, reinterpret_cast<sockaddr*>(&local), &localSize) != 0
        || ::getpeername(connection, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
        error = systemError("the connection has no two ends", errno);
        return std::nullopt;
    }
    if ((local.ss_family != AF_INET && local.ss_family != AF_INET6) || peer.ss_family != local.ss_family) {
        error = "not a TCP/IP connection";
        return std::nullopt;
    }

    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = static_cast<__u8>(local.ss_family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    // The socket asked for is the peer's: its own end is the peer address, its far end ours.
    fill(peer, message.request.id.idiag_sport, message.request.id.idiag_src);
    fill(local, message.request.id.idiag_dport, message.request.id.idiag_dst);
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    Netlink diag;
    diag.fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diag.fd < 0) {
        error = systemError("no socket diagnostics", errno);
        return std::nullopt;
    }
    const timeval wait{1, 0};
    ::setsockopt(diag.fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diag.fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
        error = systemError("the socket diagnostics refused the question", errno);
        return std::nullopt;
    }
    alignas(nlmsghdr) char answer[8192];
    ssize_t received = ::recv(diag.fd, answer, sizeof answer, 0);
    if (received < 0) {
        error = systemError("no answer from the socket diagnostics", errno);
        return std::nullopt;
    }
    int size = static_cast<int>(received);
    for (auto* header = reinterpret_cast<nlmsghdr*>(answer); NLMSG_OK(header, size);
         header = NLMSG_NEXT(header, size)) {
        if (header->nlmsg_type == NLMSG_ERROR) {
            const auto* failure = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
            error = failure->error == -ENOENT ? std::string("the peer is no socket of this PC")
                                              : systemError("the socket diagnostics failed", -failure->error);
            return std::nullopt;
        }
        if (header->nlmsg_type == SOCK_DIAG_BY_FAMILY
            && header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
            const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            // A connection its listener has not taken up yet is answered for without an owner
            // (user 0): nobody's word, least of all root's.
            if (found->idiag_state == TCP_SYN_RECV) {
                error = std::string(PeerNotSetUp);
                return std::nullopt;
            }
            return found->idiag_uid;
        }
    }
    error = "the socket diagnostics gave no answer for the peer";
    return std::nullopt;
}

} // namespace varnel
