#pragma once
// Incremental reader of command lines: feed it bytes as they arrive, take whole lines out.
// A line is the bytes up to LF; the LF and at most one CR right before it are dropped. At most
// MaxLineBytes may stand before the LF (a CR included); a longer line is an error that ends
// the connection.
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

class LineParser {
public:
    static constexpr std::size_t MaxLineBytes = 16384;
    static constexpr const char* TooLongMessage = "Max line length exceeded.";

    void feed(std::string_view bytes) { buffer_.append(bytes); }

    // The next complete line, or nothing while no LF has arrived yet. Throws FormatError with
    // TooLongMessage when a line is too long; the parser is useless afterwards.
    std::optional<std::string> takeLine();

    // Bytes received but not yet part of a complete line.
    std::size_t pending() const { return buffer_.size() - start_; }

private:
    std::string buffer_;
    std::size_t start_ = 0;
};

} // namespace varnel
