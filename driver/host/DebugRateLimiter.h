#pragma once
// Keeps a repeated debug line from flooding the journal: each distinct text may appear a few
// times per window; further repeats are counted and reported once when the text shows again
// in a later window.
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace varnel::pktwarden {

class DebugRateLimiter {
public:
    struct Limits {
        int linesPerWindow = 5;
        std::int64_t windowMs = 10000;
        std::size_t textsKept = 256; // the least recently seen text is forgotten beyond this
    };

    DebugRateLimiter() = default;
    explicit DebugRateLimiter(Limits limits) : limits_(limits) {}

    // The line to write for `line` seen at `nowMs`, or nothing while it is being held back.
    std::optional<std::string> admit(std::string_view line, std::int64_t nowMs);

private:
    struct Seen {
        std::int64_t windowStart = 0;
        int shown = 0;
        int suppressed = 0;
        std::list<std::string>::iterator age;
    };

    void forgetOldest();

    Limits limits_;
    std::unordered_map<std::string, Seen> seen_;
    std::list<std::string> ages_; // most recently seen first
};

} // namespace varnel::pktwarden
