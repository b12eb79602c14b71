#pragma once
// Whether a user could change what a path names: write the file itself, or rename or replace it
// or any folder on the way to it (in a folder he owns or may write in; in a sticky folder only
// what he owns). Links on the way are followed, and the way to each link's target counts too.
// The agent runs for the pupil only what he cannot change, so nothing he wrote is run as if the
// teacher or the system had written it. Plain file-status calls, any thread.
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace varnel {

struct UserRights {
    static constexpr uid_t Nobody = static_cast<uid_t>(-1);
    // Nobody: no user in particular, only what everyone may write counts.
    uid_t uid = Nobody;
    std::vector<gid_t> groups;

    // The user with his primary group `gid` and the groups the system lists for `userName`.
    static UserRights of(const std::string& userName, uid_t uid, gid_t gid);
};

// True when `user` could change `path` as above, and when that cannot be told (a part of the
// path is missing or cannot be examined, a relative path, links nested too deep).
bool changeableBy(const std::filesystem::path& path, const UserRights& user);

} // namespace varnel
