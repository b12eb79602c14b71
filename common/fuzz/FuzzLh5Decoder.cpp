// Feeds arbitrary bytes to the LH5 expansion: it must expand them or report corruption, never
// crash, read outside its input or allocate past its size cap.
#include "common/ECorruptFile.h"
#include "common/KvStreamRoutines.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string out;
    try {
        varnel::LhDecompress({reinterpret_cast<const char*>(data), size}, out, std::size_t(4) << 20);
    } catch (const varnel::ECorruptFile&) {
    }
    return 0;
}
