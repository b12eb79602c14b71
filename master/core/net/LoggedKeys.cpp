#include "master/core/net/LoggedKeys.h"

namespace varnel::master::net {

LoggedKeys::LoggedKeys(std::chrono::milliseconds forgetAfter, qsizetype keptAtMost)
    : period(forgetAfter), capacity(keptAtMost)
{
    age.start();
}

bool LoggedKeys::first(const QString& key)
{
    const bool periodOver = period > std::chrono::milliseconds::zero() && age.elapsed() >= period.count();
    if (periodOver || keys.size() >= capacity) {
        keys.clear();
        age.restart();
    }
    if (keys.contains(key))
        return false;
    keys.insert(key);
    return true;
}

} // namespace varnel::master::net
