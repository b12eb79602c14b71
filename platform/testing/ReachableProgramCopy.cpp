#include "platform/testing/ReachableProgramCopy.h"

#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>

namespace varnel::testing {

namespace {

// Throws unless every folder from the root down to `folder` lets others pass through it.
void requireSearchableByOthers(const std::filesystem::path& folder)
{
    std::filesystem::path walked;
    for (const std::filesystem::path& part : std::filesystem::absolute(folder)) {
        walked /= part;
        struct stat status {};
        if (::stat(walked.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0)
            throw std::runtime_error(walked.string() + " cannot be entered by other users");
    }
}

} // namespace

ReachableProgramCopy::ReachableProgramCopy(const std::filesystem::path& program)
{
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    requireSearchableByOthers(temporary);
    std::string pattern = (temporary / "varnel-program.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary folder for a copy of " + program.string());
    folder_ = pattern;
    path_ = folder_ / program.filename();
    // From here on a failure leaves the folder behind unless it is removed on the way out.
    try {
        fill(program);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw;
    }
}

void ReachableProgramCopy::fill(const std::filesystem::path& program)
{
    using std::filesystem::perms;
    std::filesystem::permissions(folder_, perms::owner_all | perms::group_read | perms::group_exec
                                              | perms::others_read | perms::others_exec);
    std::filesystem::copy_file(program, path_);
    std::filesystem::permissions(path_, perms::owner_all | perms::group_read | perms::group_exec
                                            | perms::others_read | perms::others_exec);
}

ReachableProgramCopy::~ReachableProgramCopy()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

} // namespace varnel::testing
