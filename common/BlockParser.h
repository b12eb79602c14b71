#pragma once
// Length-prefixed blocks: a signed 32-bit big-endian byte count, then that many bytes.
// The parser is incremental (feed bytes as they arrive, take whole blocks out) and refuses a
// negative count or one above its cap, so a peer can never make a reader allocate without bound.
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

inline constexpr std::size_t DefaultBlockCap = 64 * 1024 * 1024;

// The block as it goes on the wire: count and bytes in one buffer, for one send.
std::string encodeBlock(std::string_view payload);

class BlockParser {
public:
    explicit BlockParser(std::size_t cap = DefaultBlockCap) : cap_(cap) {}

    void feed(std::string_view bytes) { buffer_.append(bytes); }

    // The next complete block, or nothing while it is still arriving. Throws FormatError for a
    // negative count or a count above the cap; the connection must then be closed.
    std::optional<std::string> takeBlock();

    // Bytes received that do not yet make a complete block.
    std::size_t pending() const { return buffer_.size(); }
    // Announced size of the block being received, once its count has arrived.
    std::optional<std::size_t> announcedSize() const;

private:
    std::size_t cap_;
    std::string buffer_;
};

} // namespace varnel
