// Fuzzes the packet filter's readers of outside bytes: the input is loaded as a rule file,
// then sent through the packet engine as a packet in two buffers, and the log is drained.
#include "common/PktWardenControl.h"
#include "driver/core/PktWardenDriver.h"
#include "driver/tests/TestKernel.h"

#include <cstdint>
#include <string>

using namespace varnel::pktwarden;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    test::TestKernel kernel;
    kernel.addFile("/fuzz.rules", std::string(reinterpret_cast<const char*>(data), size));
    {
        PktWardenDriver driver(kernel);
        std::size_t returned = 0;
        driver.ioControl(IOCTL_FW_INIT_FIREWALL, nullptr, 0, nullptr, 0, &returned);
        const auto path = encodePolicyPath("/fuzz.rules");
        driver.ioControl(IOCTL_FW_LOAD_POLICY, path.data(), path.size(), nullptr, 0, &returned);

        const std::size_t split = size > 0 ? data[0] % 64 : 0;
        const PacketBuffer second{data + (split < size ? split : size), size - (split < size ? split : size), nullptr};
        const PacketBuffer first{data, split < size ? split : size, &second};
        const PacketBuffer* chain = &first;
        const FirewallContext context{size > 1 ? data[1] & 1u : 0u};
        driver.filterPacket(&chain, &context);

        std::uint8_t line[LogLineSize];
        while (driver.ioControl(IOCTL_FW_READ_LOG, nullptr, 0, line, sizeof line, &returned) == STATUS_SUCCESS) {
        }
    }
    if (kernel.liveBlocks() != 0)
        __builtin_trap(); // the driver must free everything it allocated
    return 0;
}
