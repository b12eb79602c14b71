#include "platform/FileNameResolver.h"

#include "common/FileNameCase.h"

#include <system_error>

namespace varnel {

std::filesystem::path resolveFileName(const std::filesystem::path& folder, const std::string& name)
{
    const std::filesystem::path exact = folder / name;
    std::error_code error;
    if (std::filesystem::exists(exact, error))
        return exact;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (sameFileName(it->path().filename().string(), name))
            return it->path();
    }
    return exact;
}

} // namespace varnel
