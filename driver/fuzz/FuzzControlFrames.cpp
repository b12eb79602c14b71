// Fuzzes the control socket's frame reader and the LOAD request's path check.
#include "common/FormatError.h"
#include "common/PktWardenControl.h"
#include "driver/core/PktWardenDriver.h"
#include "driver/tests/TestKernel.h"

#include <cstdint>
#include <vector>

using namespace varnel::pktwarden;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> pending(data, data + size);
    test::TestKernel kernel;
    PktWardenDriver driver(kernel);
    try {
        while (auto request = takeRequest(pending)) {
            std::vector<std::uint8_t> output(request->outputLength);
            std::size_t returned = 0;
            driver.ioControl(request->code, request->input.data(), request->input.size(), output.data(),
                             output.size(), &returned);
            if (returned > output.size())
                __builtin_trap();
        }
    } catch (const varnel::FormatError&) {
    }
    return 0;
}
