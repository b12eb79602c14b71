#pragma once
// Keeps what the packet filter has in force in a file beside its sockets, so a host that ended
// (killed, crashed, stopped) comes back with the same lock at its next start: initialised or not,
// and the rule files of its policy, loaded again from those files. The file lives as long as the
// socket folder (/run: until the PC restarts) and is root's alone.
#include <filesystem>
#include <string>

namespace varnel::pktwarden {

class PktWardenDriver;
struct DriverState;

class DriverStateFile {
public:
    static constexpr const char* FileName = "PktWarden.state";

    explicit DriverStateFile(std::filesystem::path path) : path_(std::move(path)) {}

    // Writes the state when it differs from the one last written; false with `error` on failure.
    bool save(const DriverState& state, std::string& error);
    // Replays the saved state through the driver's control requests (nothing when there is no
    // file) and writes down what it came to; one line per step to `report`.
    void restore(PktWardenDriver& driver, std::string& report);

private:
    std::filesystem::path path_;
    std::string written_;
};

} // namespace varnel::pktwarden
