#include "common/FormatError.h"

namespace varnel {

FormatError::FormatError(const std::string& message) : std::runtime_error(message) {}

} // namespace varnel
