#pragma once
// The fields of a process's status that the programs ask for (/proc/<pid>/status): its real and
// effective user and its file mode mask. One reader for every caller (the running programs, the
// grab holders of the X server, the pupil session's mask).
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace varnel {

struct ProcessStatus {
    std::optional<uid_t> realUid;      // "Uid:", first field
    std::optional<uid_t> effectiveUid; // "Uid:", second field
    std::optional<mode_t> umask;       // "Umask:", octal

    // The fields of a status text; a field that is missing or not a number stays empty.
    static ProcessStatus parse(std::string_view text);
    // The status of process `pid` (at most 64 KiB of it); none when it cannot be read (gone).
    static std::optional<ProcessStatus> of(pid_t pid, const std::filesystem::path& procRoot = "/proc");
};

// The processes whose folder in /proc belongs to `uid`, in no particular order.
std::vector<pid_t> processIdsOwnedBy(uid_t uid, const std::filesystem::path& procRoot = "/proc");

} // namespace varnel
