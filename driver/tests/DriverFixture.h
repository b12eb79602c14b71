#pragma once
// A driver over the test kernel, driven through its control requests like user mode does.
#include "common/PktWardenControl.h"
#include "driver/core/PktWardenDriver.h"
#include "driver/tests/TestKernel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::pktwarden::test {

class DriverFixture : public testing::Test {
protected:
    std::uint32_t control(std::uint32_t code, const std::vector<std::uint8_t>& input = {})
    {
        std::size_t returned = 0;
        return driver.ioControl(code, input.data(), input.size(), nullptr, 0, &returned);
    }

    std::uint32_t loadRules(const std::string& path, const std::string& content)
    {
        kernel.addFile(path, content);
        return control(IOCTL_FW_LOAD_POLICY, encodePolicyPath(path));
    }

    std::uint32_t readLog(std::string& line, std::size_t bufferSize = LogLineSize)
    {
        std::vector<std::uint8_t> buffer(bufferSize, 0xEE);
        std::size_t returned = 0;
        const auto status = driver.ioControl(IOCTL_FW_READ_LOG, nullptr, 0, buffer.data(), buffer.size(), &returned);
        line = succeeded(status) ? std::string(reinterpret_cast<const char*>(buffer.data())) : std::string();
        EXPECT_EQ(returned, succeeded(status) ? LogLineSize : 0u);
        return status;
    }

    std::vector<std::string> readAllLog()
    {
        std::vector<std::string> lines;
        std::string line;
        while (readLog(line) == STATUS_SUCCESS)
            lines.push_back(line);
        return lines;
    }

    int send(const std::vector<std::uint8_t>& packet, std::uint32_t direction)
    {
        PacketBuffer buffer{packet.data(), packet.size(), nullptr};
        const PacketBuffer* first = &buffer;
        FirewallContext context{direction};
        return driver.filterPacket(&first, &context);
    }

    TestKernel kernel;
    PktWardenDriver driver{kernel};
};

} // namespace varnel::pktwarden::test
