#pragma once
// Raised when a stream container or its compressed payload cannot be read.
#include "common/FormatError.h"

namespace varnel {

class ECorruptFile : public FormatError {
public:
    using FormatError::FormatError;
};

} // namespace varnel
