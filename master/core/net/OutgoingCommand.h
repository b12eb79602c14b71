#pragma once
// One request of the master to a pupil PC: the bytes of a command line or a block for one of the
// PC's ports, sent on a connection of its own, and optionally one reply block read back.
#include "common/BlockParser.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace varnel::master::net {

inline constexpr int DefaultConnectTimeoutMs = 1000;
// A peer that takes no bytes for this long while a request is being written is given up.
inline constexpr int DefaultStallTimeoutMs = 30000;
inline constexpr int DefaultReplyTimeoutMs = 5000;

struct OutgoingCommand {
    QString host;
    quint16 port = 0;
    QByteArray bytes; // exactly what goes on the wire
    std::shared_ptr<const std::string> sharedBytes; // the buffer `bytes` points into, if shared
    int connectTimeoutMs = DefaultConnectTimeoutMs;
    int stallTimeoutMs = DefaultStallTimeoutMs;
    bool readReply = false; // read one LengthPrefixedBlock after writing
    int replyTimeoutMs = DefaultReplyTimeoutMs;
    // The reply time-out counts from the last bytes of the reply that arrived, so a long reply
    // may take as long as it keeps coming.
    bool replyTimeoutIsIdle = false;
    std::size_t replyCap = DefaultBlockCap;

    // A command line; CR LF is added.
    static OutgoingCommand line(const QString& host, quint16 port, std::string_view text);
    // A LengthPrefixedBlock holding `payload`.
    static OutgoingCommand block(const QString& host, quint16 port, std::string_view payload);
    // A block framed once by frame(): every command made from it shares that one buffer, so one
    // package sent to a room of PCs is held once.
    static OutgoingCommand sharedBlock(const QString& host, quint16 port, std::shared_ptr<const std::string> framed);
    // What a LengthPrefixedBlock puts before its payload.
    static constexpr std::size_t FrameSize = 4;
    // Makes `block`, whose first FrameSize bytes are left for it, the LengthPrefixedBlock of the
    // payload after them, as it goes on the wire.
    static void frame(std::string& block);

    // Asks for one reply block, read within `timeoutMs` after the request is written, at most `cap` bytes.
    OutgoingCommand& expectReply(int timeoutMs = DefaultReplyTimeoutMs, std::size_t cap = DefaultBlockCap);
    // Asks for one reply block that may take as long as it keeps coming: given up only when no
    // byte of it arrives for `idleTimeoutMs`.
    OutgoingCommand& expectSteadyReply(int idleTimeoutMs = DefaultReplyTimeoutMs, std::size_t cap = DefaultBlockCap);
    OutgoingCommand& withConnectTimeout(int timeoutMs);
};

struct CommandOutcome {
    enum class Status {
        Sent,        // written completely (no reply asked)
        Replied,     // written, and the reply block has arrived
        Unreachable, // no connection within the connect time-out, or refused
        SendFailed,  // the connection broke or stalled while writing
        NoReply,     // written, but no complete reply before the time-out or the peer's close
        BadReply,    // the reply announced a negative size or more than the cap
    };
    Status status = Status::Unreachable;
    QByteArray reply;
    QString error; // for the log; empty on success

    bool ok() const { return status == Status::Sent || status == Status::Replied; }
};

} // namespace varnel::master::net
