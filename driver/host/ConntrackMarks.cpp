#include "driver/host/ConntrackMarks.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <libmnl/libmnl.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_conntrack.h>
#include <memory>
#include <sys/socket.h>

namespace varnel::pktwarden {

bool ConntrackMarks::forgetMarked(std::uint32_t mark, std::string& error)
{
    const std::unique_ptr<mnl_socket, decltype(&mnl_socket_close)> socket(mnl_socket_open(NETLINK_NETFILTER),
                                                                         &mnl_socket_close);
    if (!socket || mnl_socket_bind(socket.get(), 0, MNL_SOCKET_AUTOPID) < 0) {
        error = std::string("cannot open the conntrack socket: ") + std::strerror(errno);
        return false;
    }
    char buffer[MNL_SOCKET_BUFFER_SIZE];
    nlmsghdr* request = mnl_nlmsg_put_header(buffer);
    request->nlmsg_type = NFNL_SUBSYS_CTNETLINK << 8 | IPCTNL_MSG_CT_DELETE;
    request->nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
    const auto sequence = static_cast<unsigned>(std::time(nullptr));
    request->nlmsg_seq = sequence;
    auto* header = static_cast<nfgenmsg*>(mnl_nlmsg_put_extra_header(request, sizeof(nfgenmsg)));
    header->nfgen_family = AF_UNSPEC; // both families
    header->version = NFNETLINK_V0;
    header->res_id = 0;
    // Without a tuple the kernel deletes every entry the filter selects.
    mnl_attr_put_u32(request, CTA_MARK, htonl(mark));
    mnl_attr_put_u32(request, CTA_MARK_MASK, htonl(mark));
    if (mnl_socket_sendto(socket.get(), request, request->nlmsg_len) < 0) {
        error = std::string("cannot send to the conntrack socket: ") + std::strerror(errno);
        return false;
    }
    const ssize_t received = mnl_socket_recvfrom(socket.get(), buffer, sizeof buffer);
    if (received < 0
        || mnl_cb_run(buffer, static_cast<std::size_t>(received), sequence, mnl_socket_get_portid(socket.get()),
                      nullptr, nullptr)
            < 0) {
        error = std::string("conntrack refused to forget the marked connections: ") + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace varnel::pktwarden
