#pragma once
// One request of the master to a pupil PC: the bytes of a command line or a block for one of the
// PC's ports, sent on a connection of its own, and optionally one reply block read back.
#include "master/core/net/MinimumRate.h"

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

class ReplyFile;

struct OutgoingCommand {
    // The queue's lanes, each with its own number of requests on the wire at once, so requests
    // that may take long (a result coming slowly) never hold up the commands to other PCs.
    enum class Lane { Command, Transfer };

    QString host;
    quint16 port = 0;
    QByteArray bytes; // exactly what goes on the wire
    std::shared_ptr<const std::string> sharedBytes; // the buffer `bytes` points into, if shared
    int connectTimeoutMs = DefaultConnectTimeoutMs;
    int stallTimeoutMs = DefaultStallTimeoutMs;
    bool readReply = false; // read one LengthPrefixedBlock after writing
    int replyTimeoutMs = DefaultReplyTimeoutMs;
    std::size_t replyCap = DefaultBlockCap;
    // Set for a reply that is written to a file as it arrives instead of being held; it is then
    // bounded by `replyRate` instead of `replyTimeoutMs`.
    std::shared_ptr<ReplyFile> replyFile;
    MinimumRate replyRate;
    Lane lane = Lane::Command;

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
    // Asks for one reply block of at most `cap` bytes that is written to `file` as it arrives and
    // may take as long as it comes at `rate` (counted from the end of the request, its count
    // included). The request runs in the transfer lane.
    OutgoingCommand& expectReplyInto(std::shared_ptr<ReplyFile> file, MinimumRate rate, std::size_t cap = DefaultBlockCap);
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
        NotStored,   // the reply arrived, or was arriving, but could not be written to its file
    };
    Status status = Status::Unreachable;
    QByteArray reply; // empty when the reply went to a file
    QString error; // for the log; empty on success

    bool ok() const { return status == Status::Sent || status == Status::Replied; }
};

} // namespace varnel::master::net
