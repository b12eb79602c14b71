#include "driver/host/NfqueueHook.h"

#include "common/PktWardenControl.h"
#include "driver/core/PktWardenDriver.h"

#include <arpa/inet.h>
#include <linux/netfilter.h>
#include <linux/netlink.h>
#include <sys/socket.h>

#include <libnetfilter_queue/libnetfilter_queue.h>
#include <libnfnetlink/libnfnetlink.h>

namespace varnel::pktwarden {

namespace {

// Only the headers are looked at: the IP header (at most 60 bytes) and the transport header.
constexpr std::uint32_t CopyBytes = 128;
constexpr std::uint32_t QueueLength = 8192;
constexpr unsigned ReceiveBufferBytes = 8 * 1024 * 1024;

} // namespace

NfqueueHook::NfqueueHook(IptablesRules rules, int queueNumber, QObject* parent)
    : QObject(parent), rules_(std::move(rules)), queueNumber_(queueNumber)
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
    const int fd = nfq_fd(handle_);
    const int on = 1;
    setsockopt(fd, SOL_NETLINK, NETLINK_NO_ENOBUFS, &on, sizeof on);

    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &NfqueueHook::readQueue);
    passAll_ = false;
    if (!rules_.install()) {
        closeQueue();
        return STATUS_UNSUCCESSFUL;
    }
    return STATUS_SUCCESS;
}

std::uint32_t NfqueueHook::remove()
{
    if (!isInstalled())
        return STATUS_SUCCESS;
    const bool removed = rules_.remove();
    // Packets queued before the rules went are let through without the filter.
    passAll_ = true;
    readQueue();
    closeQueue();
    return removed ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

void NfqueueHook::closeQueue()
{
    notifier_.reset();
    if (queue_)
        nfq_destroy_queue(queue_);
    if (handle_)
        nfq_close(handle_);
    queue_ = nullptr;
    handle_ = nullptr;
}

void NfqueueHook::readQueue()
{
    if (!handle_)
        return;
    alignas(16) char buffer[65536];
    const int fd = nfq_fd(handle_);
    for (int message = 0; message < 1024; ++message) {
        const ssize_t received = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (received <= 0)
            return;
        nfq_handle_packet(handle_, buffer, static_cast<int>(received));
    }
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
    std::uint32_t verdict = NF_ACCEPT;
    unsigned char* payload = nullptr;
    const int length = nfq_get_payload(data, &payload);
    if (!passAll_ && driver_) {
        const PacketBuffer buffer{payload, length > 0 ? static_cast<std::size_t>(length) : 0, nullptr};
        const PacketBuffer* first = payload ? &buffer : nullptr;
        const FirewallContext context{header->hook == NF_INET_LOCAL_IN ? 1u : 0u};
        if (driver_->filterPacket(&first, &context) == Drop)
            verdict = NF_DROP;
    }
    return nfq_set_verdict(queue, id, verdict, 0, nullptr);
}

} // namespace varnel::pktwarden
