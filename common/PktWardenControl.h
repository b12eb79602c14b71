#pragma once
// The packet filter's control device as user mode sees it: the five control codes, the status
// codes the requests report, and the framing of a request and its reply on the control socket.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel::pktwarden {

// Control codes (device type 0x4322, buffered, any access).
inline constexpr std::uint32_t IOCTL_FW_INIT_FIREWALL = 0x432220C0;
inline constexpr std::uint32_t IOCTL_FW_DEINIT_FIREWALL = 0x432220C4;
inline constexpr std::uint32_t IOCTL_FW_READ_LOG = 0x432220D4;
inline constexpr std::uint32_t IOCTL_FW_LOAD_POLICY = 0x432220DC;
inline constexpr std::uint32_t IOCTL_FW_UNLOAD_POLICY = 0x432220E0;

// Status codes reported to user mode.
inline constexpr std::uint32_t STATUS_SUCCESS = 0x00000000;
inline constexpr std::uint32_t STATUS_PENDING = 0x00000103;
inline constexpr std::uint32_t STATUS_BUFFER_OVERFLOW = 0x80000005;
inline constexpr std::uint32_t STATUS_NO_MORE_ENTRIES = 0x8000001A;
inline constexpr std::uint32_t STATUS_UNSUCCESSFUL = 0xC0000001;
inline constexpr std::uint32_t STATUS_INVALID_PARAMETER = 0xC000000D;
inline constexpr std::uint32_t STATUS_BUFFER_TOO_SMALL = 0xC0000023;
inline constexpr std::uint32_t STATUS_INSUFFICIENT_RESOURCES = 0xC000009A;
inline constexpr std::uint32_t STATUS_DEVICE_NOT_READY = 0xC00000A3;
inline constexpr std::uint32_t STATUS_NOT_SUPPORTED = 0xC00000BB;
inline constexpr std::uint32_t STATUS_INVALID_BUFFER_SIZE = 0xC0000206;

inline constexpr bool succeeded(std::uint32_t status) { return status < 0x80000000u; }

inline constexpr std::size_t LogLineSize = 256;        // one line handed out by IOCTL_FW_READ_LOG
inline constexpr std::size_t MaxPolicyPathBytes = 2048; // input limit of IOCTL_FW_LOAD_POLICY

// Where the host puts its two sockets unless told otherwise.
inline constexpr const char* DefaultSocketDir = "/run/varnel";
inline constexpr const char* ControlSocketName = "PktWarden";
inline constexpr const char* LogEventSocketName = "PktWardenLogger";

// On the control socket every request is: code, input length, output length (32-bit
// little-endian each), then the input bytes; the reply is: status, bytes returned, then
// those bytes. A request whose input or output is larger than this cap is answered with
// STATUS_INVALID_PARAMETER (its input skipped unread); a reply larger than it ends the connection.
inline constexpr std::uint32_t MaxFrameBytes = 65536;
inline constexpr std::size_t FrameHeaderBytes = 12;
inline constexpr std::size_t ReplyHeaderBytes = 8;

struct ControlRequest {
    std::uint32_t code = 0;
    std::uint32_t outputLength = 0;
    std::vector<std::uint8_t> input;
    bool oversized = false; // input or output beyond MaxFrameBytes: the input is not kept
};

struct ControlReply {
    std::uint32_t status = STATUS_SUCCESS;
    std::vector<std::uint8_t> output;
};

std::vector<std::uint8_t> encodeRequest(const ControlRequest& request);
std::vector<std::uint8_t> encodeReply(const ControlReply& reply);

// Cuts the bytes of one control connection into requests, as they arrive in any pieces. An
// oversized request comes out as soon as its header is complete, marked and without input; the
// input bytes that follow it are skipped as they arrive, so the connection goes on with the next
// request and never buffers more than one frame.
class ControlRequestReader {
public:
    void append(const std::uint8_t* bytes, std::size_t count);
    // The next complete request, or nothing while it is incomplete.
    std::optional<ControlRequest> next();

private:
    void skipPending();

    std::vector<std::uint8_t> pending_;
    std::uint64_t skipping_ = 0; // input bytes of an oversized request still to come
};

// Incremental reader of replies over bytes received so far: returns the reply and removes its
// bytes from `pending` once it is complete, nothing while it is incomplete, and throws
// FormatError when its length is beyond MaxFrameBytes.
std::optional<ControlReply> takeReply(std::vector<std::uint8_t>& pending);

// The input of IOCTL_FW_LOAD_POLICY for a path: UTF-16LE with its terminating NUL.
// Throws FormatError for text that is not valid UTF-8.
std::vector<std::uint8_t> encodePolicyPath(const std::string& utf8Path);

} // namespace varnel::pktwarden
