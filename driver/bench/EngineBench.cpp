// Packets per second through the packet engine with 10, 100 and 1,000 rules, for a packet
// that matches none of them (every rule is tested) and for one stopped by the last rule.
#include "common/PktWardenControl.h"
#include "driver/core/Kernel.h"
#include "driver/core/PktWardenDriver.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace varnel::pktwarden;

namespace {

class BenchKernel : public Kernel {
public:
    std::string rules;
    void* allocatePool(PoolType, std::size_t bytes, std::uint32_t) override { return std::malloc(bytes); }
    void freePool(void* block) override { std::free(block); }
    void debugPrint(const char*) override {}
    std::uint32_t createLogEvent() override { return STATUS_SUCCESS; }
    void setLogEvent() override {}
    void closeLogEvent() override {}
    FileReadResult readFile(const char16_t*, std::uint8_t* buffer, std::size_t capacity) override
    {
        const std::size_t bytes = std::min(capacity, rules.size());
        std::copy(rules.begin(), rules.begin() + static_cast<long>(bytes), buffer);
        return {STATUS_SUCCESS, true, bytes, false};
    }
    std::uint32_t setFirewallHook(bool) override { return STATUS_SUCCESS; }
    void policyChanged(bool) override {}
};

std::vector<std::uint8_t> synTo(std::uint16_t port)
{
    std::vector<std::uint8_t> packet(40, 0);
    packet[0] = 0x45;
    packet[9] = 6;
    const std::uint8_t addresses[] = {10, 77, 0, 1, 10, 77, 0, 2};
    std::copy(std::begin(addresses), std::end(addresses), packet.begin() + 12);
    packet[20] = 0xC3;
    packet[21] = 0x50;
    packet[22] = static_cast<std::uint8_t>(port >> 8);
    packet[23] = static_cast<std::uint8_t>(port);
    packet[32] = 0x50;
    packet[33] = 0x02;
    return packet;
}

void runEngine(benchmark::State& state, std::uint16_t port)
{
    BenchKernel kernel;
    const int rules = static_cast<int>(state.range(0));
    for (int i = 0; i < rules; ++i)
        kernel.rules += "DROP TCP OUT FROM ANY TO 10.77.0.2:" + std::to_string(10000 + i) + " NOLOG\n";
    PktWardenDriver driver(kernel);
    std::size_t returned = 0;
    driver.ioControl(IOCTL_FW_INIT_FIREWALL, nullptr, 0, nullptr, 0, &returned);
    const auto path = encodePolicyPath("/bench.rules");
    driver.ioControl(IOCTL_FW_LOAD_POLICY, path.data(), path.size(), nullptr, 0, &returned);

    const auto packet = synTo(port);
    const PacketBuffer buffer{packet.data(), packet.size(), nullptr};
    const PacketBuffer* first = &buffer;
    const FirewallContext context{0};
    for (auto _ : state)
        benchmark::DoNotOptimize(driver.filterPacket(&first, &context));
    state.SetItemsProcessed(state.iterations());
}

void BM_EnginePacketMatchingNoRule(benchmark::State& state) { runEngine(state, 80); }
void BM_EnginePacketDroppedByLastRule(benchmark::State& state)
{
    runEngine(state, static_cast<std::uint16_t>(10000 + state.range(0) - 1));
}

} // namespace

BENCHMARK(BM_EnginePacketMatchingNoRule)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_EnginePacketDroppedByLastRule)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK_MAIN();
