#pragma once
// The packet hook on Linux: an NFQUEUE queue that the iptables rules fill with every IPv4
// packet the PC sends or receives. Each packet goes through the driver's packet routine on
// the main thread and gets its verdict; the netfilter hook it came from gives its direction.
#include "driver/host/IptablesRules.h"

#include <QObject>
#include <QSocketNotifier>

#include <cstdint>
#include <memory>

struct nfq_handle;
struct nfq_q_handle;
struct nfgenmsg;
struct nfq_data;

namespace varnel::pktwarden {

class PktWardenDriver;

class NfqueueHook : public QObject {
    Q_OBJECT
public:
    NfqueueHook(IptablesRules rules, int queueNumber, QObject* parent = nullptr);
    ~NfqueueHook() override;

    void setDriver(PktWardenDriver* driver) { driver_ = driver; }

    // Opens the queue and installs the iptables rules; a status code.
    std::uint32_t install();
    // Removes the rules, lets the packets still queued pass, and closes the queue.
    std::uint32_t remove();
    bool isInstalled() const { return queue_ != nullptr; }

private:
    static int onPacket(nfq_q_handle* queue, nfgenmsg* message, nfq_data* data, void* self);
    int handlePacket(nfq_q_handle* queue, nfq_data* data);
    void readQueue();
    void closeQueue();

    IptablesRules rules_;
    int queueNumber_;
    PktWardenDriver* driver_ = nullptr;
    nfq_handle* handle_ = nullptr;
    nfq_q_handle* queue_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool passAll_ = false; // while the queue drains after removal
};

} // namespace varnel::pktwarden
