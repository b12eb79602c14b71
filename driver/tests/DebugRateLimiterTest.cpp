#include "driver/host/DebugRateLimiter.h"

#include <gtest/gtest.h>

using namespace varnel::pktwarden;

namespace {

TEST(DebugRateLimiter, ARepeatedTextIsHeldBackAndItsRepeatsCounted)
{
    DebugRateLimiter limiter({3, 1000, 8});
    const std::string line = "PktWarden.sys : FWFilter - Unsupported IP protocol.";
    const struct {
        std::int64_t at;
        std::optional<std::string> written;
    } steps[] = {
        {0, line},
        {1, line},
        {2, line},
        {3, std::nullopt},
        {999, std::nullopt},
        {1000, line + " (2 repeats suppressed)"},
        {1001, line},
        {2500, line}, // nothing was held back in the last window
    };
    for (const auto& step : steps)
        EXPECT_EQ(limiter.admit(line, step.at), step.written) << "at " << step.at;
}

TEST(DebugRateLimiter, DistinctTextsHaveTheirOwnAllowance)
{
    DebugRateLimiter limiter({1, 1000, 8});
    EXPECT_TRUE(limiter.admit("a", 0));
    EXPECT_FALSE(limiter.admit("a", 1));
    EXPECT_TRUE(limiter.admit("b", 2));
    EXPECT_FALSE(limiter.admit("b", 3));
}

TEST(DebugRateLimiter, KeepsABoundedNumberOfTexts)
{
    DebugRateLimiter limiter({1, 1000, 2});
    EXPECT_TRUE(limiter.admit("a", 0));
    EXPECT_TRUE(limiter.admit("b", 0));
    EXPECT_TRUE(limiter.admit("c", 0)); // "a" is forgotten
    EXPECT_TRUE(limiter.admit("a", 1));
    EXPECT_FALSE(limiter.admit("c", 1));
}

} // namespace
