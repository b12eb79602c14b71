#include "common/LineParser.h"

#include "common/FormatError.h"

namespace varnel {

std::optional<std::string> LineParser::takeLine()
{
    const std::size_t lf = buffer_.find('\n', start_);
    const std::size_t lineBytes = (lf == std::string::npos ? buffer_.size() : lf) - start_;
    // Without an LF the line is already too long once more than the limit is waiting.
    if (lineBytes > MaxLineBytes)
        throw FormatError(TooLongMessage);
    if (lf == std::string::npos) {
        if (start_ > 0) {
            buffer_.erase(0, start_);
            start_ = 0;
        }
        return std::nullopt;
    }
    std::size_t end = lf;
    if (end > start_ && buffer_[end - 1] == '\r')
        --end;
    std::string line = buffer_.substr(start_, end - start_);
    start_ = lf + 1;
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    return line;
}

} // namespace varnel
