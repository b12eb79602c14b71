#pragma once
// Time stamps as the system writes them: "YYYY-MM-DD HH:NN:SS" in local time, dates "YYYY-MM-DD".
#include <chrono>
#include <string>

namespace varnel {

std::string timeStamp(std::chrono::system_clock::time_point when = std::chrono::system_clock::now());
std::string dateStamp(std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

} // namespace varnel
