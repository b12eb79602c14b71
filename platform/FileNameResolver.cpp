#include "platform/FileNameResolver.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace varnel {

namespace {

bool equalIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

} // namespace

std::filesystem::path resolveFileName(const std::filesystem::path& folder, const std::string& name)
{
    const std::filesystem::path exact = folder / name;
    std::error_code error;
    if (std::filesystem::exists(exact, error))
        return exact;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (equalIgnoringCase(it->path().filename().string(), name))
            return it->path();
    }
    return exact;
}

} // namespace varnel
