#include "driver/host/NfqueueHook.h"

#include "common/PktWardenControl.h"
#include "driver/core/PktWardenDriver.h"
#include "driver/host/ConntrackMarks.h"
#include "driver/host/IptablesRules.h"

#include <arpa/inet.h>
#include <cerrno>
#include <linux/netfilter.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libnetfilter_queue/libnetfilter_queue.h>
#include <libnfnetlink/libnfnetlink.h>

namespace varnel::pktwarden {

namespace {

// Only the headers are looked at: the IP header (IPv4 at most 60 bytes, IPv6 40 bytes and its
// extension headers) and the transport header.
constexpr std::uint32_t CopyBytes = 256;
constexpr std::uint32_t QueueLength = 8192;
constexpr unsigned ReceiveBufferBytes = 8 * 1024 * 1024;

// A TCP packet with no IPv6 extension header in front of its TCP header.
bool isPlainTcp(const unsigned char* payload, int length)
{
    if (!payload || length < 1)
        return false;
    const int version = payload[0] >> 4;
    return (version == 4 && length > 9 && payload[9] == IPPROTO_TCP)
        || (version == 6 && length > 6 && payload[6] == IPPROTO_TCP);
}

} // namespace

NfqueueHook::NfqueueHook(IptablesRules rules, int queueNumber)
    : rules_(std::move(rules)), queueNumber_(queueNumber)
{
}

NfqueueHook::~NfqueueHook()
{
    if (isInstalled())
        remove();
}

std::uint32_t NfqueueHook::install()
{
    if (isInstalled())
        return STATUS_SUCCESS;
    handle_ = nfq_open();
    if (!handle_)
        return STATUS_DEVICE_NOT_READY;
    queue_ = nfq_create_queue(handle_, static_cast<std::uint16_t>(queueNumber_), &NfqueueHook::onPacket, this);
    if (!queue_ || nfq_set_mode(queue_, NFQNL_COPY_PACKET, CopyBytes) < 0) {
        closeQueue();
        return STATUS_DEVICE_NOT_READY;
    }
    nfq_set_queue_maxlen(queue_, QueueLength);
    // Large offloaded segments stay whole: the filter reads their headers only.
    nfq_set_queue_flags(queue_, NFQA_CFG_F_GSO, NFQA_CFG_F_GSO);
    nfnl_rcvbufsiz(nfq_nfnlh(handle_), ReceiveBufferBytes);
    const int on = 1;
    setsockopt(nfq_fd(handle_), SOL_NETLINK, NETLINK_NO_ENOBUFS, &on, sizeof on);

    stopEvent_ = eventfd(0, EFD_CLOEXEC);
    passAll_ = false;
    packetThread_ = std::thread(&NfqueueHook::runPacketThread, this);
    if (!rules_.install()) {
        remove();
        return STATUS_DEVICE_NOT_READY;
    }
    return STATUS_SUCCESS;
}

std::uint32_t NfqueueHook::remove()
{
    if (!isInstalled())
        return STATUS_SUCCESS;
    const bool removed = rules_.remove();
    if (packetThread_.joinable()) {
        const std::uint64_t one = 1;
        (void)!write(stopEvent_, &one, sizeof one);
        packetThread_.join();
    }
    // Packets queued before the rules went are let through without the filter.
    passAll_ = true;
    readPending();
    closeQueue();
    return removed ? STATUS_SUCCESS : STATUS_DEVICE_NOT_READY;
}

void NfqueueHook::closeQueue()
{
    if (queue_)
        nfq_destroy_queue(queue_);
    if (handle_)
        nfq_close(handle_);
    if (stopEvent_ >= 0)
        close(stopEvent_);
    queue_ = nullptr;
    handle_ = nullptr;
    stopEvent_ = -1;
}

void NfqueueHook::runPacketThread()
{
    pollfd waits[2] = {{nfq_fd(handle_), POLLIN, 0}, {stopEvent_, POLLIN, 0}};
    for (;;) {
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waits[1].revents)
            return;
        if (waits[0].revents)
            readPending();
    }
}

void NfqueueHook::policyChanged(bool tcpVerdictFollowsFirstPacket)
{
    std::lock_guard lock(verdictMutex_);
    markAccepted_ = tcpVerdictFollowsFirstPacket;
    std::string error;
    if (!ConntrackMarks::forgetMarked(IptablesRules::AcceptedMark, error))
        std::fprintf(stderr, "PktWarden: %s\n", error.c_str());
}

// Reads what is queued without waiting. Dropped packets get their verdict at once, and so do
// accepted TCP packets that go back to mark their connection; the other passing ones of the
// batch get one verdict for all, by the newest one's id.
void NfqueueHook::readPending()
{
    std::lock_guard lock(verdictMutex_);
    alignas(16) static thread_local char buffer[65536];
    const int fd = nfq_fd(handle_);
    acceptPending_ = false;
    for (int message = 0; message < 256; ++message) {
        const ssize_t received = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0)
            break;
        nfq_handle_packet(handle_, buffer, static_cast<int>(received));
    }
    if (acceptPending_)
        nfq_set_verdict_batch(queue_, lastAccepted_, NF_ACCEPT);
}

int NfqueueHook::onPacket(nfq_q_handle* queue, nfgenmsg*, nfq_data* data, void* self)
{
    return static_cast<NfqueueHook*>(self)->handlePacket(queue, data);
}

int NfqueueHook::handlePacket(nfq_q_handle* queue, nfq_data* data)
{
    const nfqnl_msg_packet_hdr* header = nfq_get_msg_packet_hdr(data);
    if (!header)
        return 0;
    const std::uint32_t id = ntohl(header->packet_id);
    unsigned char* payload = nullptr;
    const int length = nfq_get_payload(data, &payload);
    if (!passAll_ && driver_) {
        const PacketBuffer buffer{payload, length > 0 ? static_cast<std::size_t>(length) : 0, nullptr};
        const PacketBuffer* first = payload ? &buffer : nullptr;
        const FirewallContext context{header->hook == NF_INET_LOCAL_IN ? 1u : 0u};
        if (driver_->filterPacket(&first, &context) == Drop)
            return nfq_set_verdict(queue, id, NF_DROP, 0, nullptr);
        if (markAccepted_ && isPlainTcp(payload, length)) {
            // Back through the chain with the accepted bit: it marks the connection and returns.
            const std::uint32_t mark = nfq_get_nfmark(data) | IptablesRules::AcceptedMark;
            return nfq_set_verdict2(queue, id, NF_REPEAT, mark, 0, nullptr);
        }
    }
    lastAccepted_ = id;
    acceptPending_ = true;
    return 0;
}

} // namespace varnel::pktwarden
