#pragma once
// The outcome of a platform call that can fail: done, or the reason it failed. Callers decide
// what a failure means where it happens (log it and go on, tell the user) instead of turning a
// bool into an exception that a frame above catches again.
#include <string>
#include <utility>

namespace varnel {

class Result {
public:
    static Result done() { return Result(); }
    static Result failed(std::string reason) { return Result(std::move(reason)); }

    bool ok() const { return !failure; }
    explicit operator bool() const { return ok(); }
    // Why it failed; empty when it did not.
    const std::string& error() const { return reason; }

private:
    Result() = default;
    explicit Result(std::string why) : failure(true), reason(std::move(why)) {}

    bool failure = false;
    std::string reason;
};

} // namespace varnel
