#pragma once
// Tests only: a copy of a program that every user of the system may run, for a test that starts
// it as another user. The build's own file may lie in a checkout that only its owner can enter
// (under /root, or a private folder); the copy lies in a new folder of the temporary folder, open
// to everyone for reading and running, and goes with the object.
#include <filesystem>
#include <string>

namespace varnel::testing {

class ReachableProgramCopy {
public:
    // Throws std::runtime_error when the copy cannot be made where others can reach it (the
    // message says why, for the test to skip on).
    explicit ReachableProgramCopy(const std::filesystem::path& program);
    ~ReachableProgramCopy();
    ReachableProgramCopy(const ReachableProgramCopy&) = delete;
    ReachableProgramCopy& operator=(const ReachableProgramCopy&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    void fill(const std::filesystem::path& program);

    std::filesystem::path folder_;
    std::filesystem::path path_;
};

} // namespace varnel::testing
