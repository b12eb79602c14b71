#include "common/TimeStamp.h"

#include <ctime>

namespace varnel {

namespace {

std::string format(std::chrono::system_clock::time_point when, const char* pattern)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, pattern, &local);
    return std::string(text, length);
}

} // namespace

std::string timeStamp(std::chrono::system_clock::time_point when)
{
    return format(when, "%Y-%m-%d %H:%M:%S");
}

std::string dateStamp(std::chrono::system_clock::time_point when)
{
    return format(when, "%Y-%m-%d");
}

} // namespace varnel
