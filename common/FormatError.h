#pragma once
// The one error type of the format and protocol readers: outside bytes that break a format.
#include <stdexcept>
#include <string>

namespace varnel {

class FormatError : public std::runtime_error {
public:
    explicit FormatError(const std::string& message);
};

} // namespace varnel
