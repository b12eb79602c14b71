#pragma once
// The packet hook on Linux: an NFQUEUE queue that the iptables rules fill with the IPv4 and IPv6
// packets the PC sends or receives. A packet thread of its own hands each packet to the driver's
// packet routine, as the IP stack calls a hook on any processor, and gives its verdict; the
// netfilter hook a packet came from gives its direction.
//
// While the policy's TCP verdicts follow from a connection's first packet, an accepted TCP packet
// goes back through the chain with the packet mark's accepted bit, which marks its connection,
// and the chain passes the rest of a marked connection without queueing it; so only new
// connections and connectionless packets cost a trip through the queue. Every change of the
// policy forgets the marked connections, so the next packet of each is asked again.
#include "driver/host/IptablesRules.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

struct nfq_handle;
struct nfq_q_handle;
struct nfgenmsg;
struct nfq_data;

namespace varnel::pktwarden {

class PktWardenDriver;

class NfqueueHook {
public:
    NfqueueHook(IptablesRules rules, int queueNumber);
    ~NfqueueHook();
    NfqueueHook(const NfqueueHook&) = delete;
    NfqueueHook& operator=(const NfqueueHook&) = delete;

    void setDriver(PktWardenDriver* driver) { driver_ = driver; }

    // Opens the queue, starts the packet thread and installs the iptables rules; a status code.
    std::uint32_t install();
    // Removes the rules and stops the packet thread, so the packet routine is not entered
    // again; packets still queued pass. A status code.
    std::uint32_t remove();
    bool isInstalled() const { return queue_ != nullptr; }

    // The policy in force changed (Kernel::policyChanged): waits for the verdicts of the packets
    // being read, then forgets every marked connection; marks only while `tcpVerdictFollowsFirstPacket`.
    void policyChanged(bool tcpVerdictFollowsFirstPacket);

private:
    static int onPacket(nfq_q_handle* queue, nfgenmsg* message, nfq_data* data, void* self);
    int handlePacket(nfq_q_handle* queue, nfq_data* data);
    void runPacketThread();
    void readPending();
    void closeQueue();

    IptablesRules rules_;
    int queueNumber_;
    PktWardenDriver* driver_ = nullptr;
    nfq_handle* handle_ = nullptr;
    nfq_q_handle* queue_ = nullptr;
    int stopEvent_ = -1;
    std::thread packetThread_;
    bool passAll_ = false;        // while the queue drains after removal
    std::uint32_t lastAccepted_ = 0; // the newest packet of the batch read that passes
    bool acceptPending_ = false;
    std::mutex verdictMutex_;             // held while a batch is read and answered
    std::atomic<bool> markAccepted_{false};
};

} // namespace varnel::pktwarden
