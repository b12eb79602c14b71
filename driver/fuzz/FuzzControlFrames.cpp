// Fuzzes the control socket's frame reader and the LOAD request's path check.
#include "common/PktWardenControl.h"
#include "driver/core/PktWardenDriver.h"
#include "driver/tests/TestKernel.h"

#include <cstdint>
#include <utility>
#include <vector>

using namespace varnel::pktwarden;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    test::TestKernel kernel;
    PktWardenDriver driver(kernel);
    ControlRequestReader reader;
    // In two pieces, as a socket may deliver them.
    const std::size_t half = size / 2;
    for (auto [from, count] : {std::pair{data, half}, std::pair{data + half, size - half}}) {
        reader.append(from, count);
        while (auto request = reader.next()) {
            if (request->oversized) {
                if (!request->input.empty())
                    __builtin_trap();
                continue;
            }
            if (request->input.size() > MaxFrameBytes || request->outputLength > MaxFrameBytes)
                __builtin_trap();
            std::vector<std::uint8_t> output(request->outputLength);
            std::size_t returned = 0;
            driver.ioControl(request->code, request->input.data(), request->input.size(), output.data(),
                             output.size(), &returned);
            if (returned > output.size())
                __builtin_trap();
        }
    }
    return 0;
}
