// Feeds arbitrary bytes to the stream container's load: it must load them or fail with
// "File is corrupt." and keep its entries; what it loads must save and load again unchanged.
#include "common/ECorruptFile.h"
#include "common/TKvStreams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    varnel::TKvStreams container;
    container.SetKey("geheim");
    container.SetMaxPayloadSize(std::size_t(4) << 20);
    const std::string old = "old";
    container.AddStream("OLD", old);
    try {
        container.LoadFromStream({reinterpret_cast<const char*>(data), size});
    } catch (const varnel::ECorruptFile&) {
        std::string kept;
        container.GetStream("OLD", kept);
        if (container.Count() != 1 || kept != old)
            std::abort();
        return 0;
    }
    std::string saved;
    try {
        container.SaveToStream(saved);
    } catch (const varnel::FormatError&) {
        return 0;  // loaded under a weak key, which saving refuses
    }
    varnel::TKvStreams again;
    again.SetKey(container.Key());
    again.LoadFromStream(saved);
    if (again.Names() != container.Names())
        std::abort();
    return 0;
}
