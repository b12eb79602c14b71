#pragma once
// Tests only: a user account of the system, made for one test with useradd (with a home folder)
// and removed again with userdel. Needs root. Names carry the test's process id, so tests that
// run side by side never share one.
#include <string>
#include <sys/types.h>

namespace varnel::testing {

class SystemTestUser {
public:
    // Throws std::runtime_error when the account cannot be made.
    explicit SystemTestUser(const std::string& tag);
    ~SystemTestUser();
    SystemTestUser(const SystemTestUser&) = delete;
    SystemTestUser& operator=(const SystemTestUser&) = delete;

    const std::string& name() const { return name_; }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }
    const std::string& home() const { return home_; }

private:
    std::string name_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::string home_;
};

} // namespace varnel::testing
