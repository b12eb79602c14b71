#include "driver/host/DriverStateFile.h"

#include "common/AtomicFile.h"
#include "common/PktWardenControl.h"
#include "common/Utf16.h"
#include "driver/core/PktWardenDriver.h"

#include <cstdio>
#include <vector>

namespace varnel::pktwarden {

namespace {

// NUL-separated fields: "1" or "0" for initialised, then each rule file's path in UTF-8 (no path
// holds a NUL, any other byte is its own).
std::string encode(const DriverState& state)
{
    std::string text = state.initialised ? "1" : "0";
    for (const auto& path : state.rulePaths) {
        text += '\0';
        text += utf16ToUtf8(path).value_or("");
    }
    return text;
}

std::vector<std::string> fields(const std::string& text)
{
    std::vector<std::string> result(1);
    for (char c : text) {
        if (c == '\0')
            result.emplace_back();
        else
            result.back() += c;
    }
    return result;
}

std::string statusText(std::uint32_t status)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", status);
    return text;
}

std::uint32_t request(PktWardenDriver& driver, std::uint32_t code, const std::vector<std::uint8_t>& input = {})
{
    std::size_t returned = 0;
    return driver.ioControl(code, input.data(), input.size(), nullptr, 0, &returned);
}

} // namespace

bool DriverStateFile::save(const DriverState& state, std::string& error)
{
    const std::string text = encode(state);
    if (text == written_)
        return true;
    try {
        writeFileAtomically(path_, text, 0600);
        written_ = text;
        return true;
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
}

void DriverStateFile::restore(PktWardenDriver& driver, std::string& report)
{
    std::string text;
    try {
        text = readWholeFile(path_);
    } catch (const std::exception&) {
        return; // nothing was in force
    }
    const std::vector<std::string> saved = fields(text);
    const bool initialised = saved.front() == "1";
    if (initialised || saved.size() > 1)
        report += "INIT again: " + statusText(request(driver, IOCTL_FW_INIT_FIREWALL)) + "\n";
    for (std::size_t at = 1; at < saved.size(); ++at) {
        try {
            report += "LOAD " + saved[at] + " again: "
                + statusText(request(driver, IOCTL_FW_LOAD_POLICY, encodePolicyPath(saved[at]))) + "\n";
        } catch (const std::exception& failure) {
            report += "cannot LOAD " + saved[at] + " again: " + failure.what() + "\n";
        }
    }
    if (!initialised && saved.size() > 1)
        report += "DEINIT again: " + statusText(request(driver, IOCTL_FW_DEINIT_FIREWALL)) + "\n";
    std::string error;
    if (!save(driver.state(), error))
        report += "cannot write " + path_.string() + ": " + error + "\n";
}

} // namespace varnel::pktwarden
