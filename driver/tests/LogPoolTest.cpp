#include "common/PktWardenControl.h"
#include "driver/core/DriverStatus.h"
#include "driver/core/LogPool.h"
#include "driver/tests/TestKernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace varnel::pktwarden;
using varnel::pktwarden::test::TestKernel;

namespace {

class LogPoolTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pool.initialise(), STATUS_SUCCESS); }

    std::string take()
    {
        char text[256];
        std::memset(text, 'x', sizeof text);
        const auto status = pool.take(text);
        return status == STATUS_SUCCESS ? std::string(text) : "status " + std::to_string(status);
    }

    TestKernel kernel;
    LogPool pool{kernel};
};

TEST_F(LogPoolTest, HoldsAtMost301LinesAndTakesMoreAfterARead)
{
    for (int i = 1; i <= 301; ++i)
        ASSERT_EQ(pool.post("line %d", i), STATUS_SUCCESS);
    EXPECT_EQ(pool.queuedLines(), 301u);
    EXPECT_FALSE(kernel.printedContaining("full"));

    EXPECT_EQ(pool.post("line %d", 302), STATUS_SUCCESS);
    EXPECT_TRUE(kernel.printed("FWPostLogMesage - Log pool is full. Can't insert log entry."));
    EXPECT_EQ(pool.queuedLines(), 301u);
    EXPECT_EQ(kernel.eventSignals, 302); // the event is set for the refused line too

    EXPECT_EQ(take(), "line 1");
    EXPECT_EQ(pool.post("line %d", 303), STATUS_SUCCESS);
    EXPECT_EQ(pool.queuedLines(), 301u);
}

TEST_F(LogPoolTest, LinesComeOutInPostingOrderUntilThePoolIsEmpty)
{
    for (int i = 0; i < 10; ++i)
        pool.post("DROP|%d|TCP", i);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(take(), "DROP|" + std::to_string(i) + "|TCP");
    EXPECT_EQ(take(), "status " + std::to_string(STATUS_INSUFFICIENT_RESOURCES));
    EXPECT_EQ(pool.queuedLines(), 0u);
}

TEST_F(LogPoolTest, ALineIsZeroFilledBehindItsText)
{
    pool.post("%s", "short");
    char text[256];
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(pool.take(text), STATUS_SUCCESS);
    for (std::size_t i = 5; i < sizeof text; ++i)
        ASSERT_EQ(text[i], '\0') << i;
}

TEST_F(LogPoolTest, ALongTextIsCutTo255Characters)
{
    pool.post("%s", std::string(300, 'a').c_str());
    EXPECT_TRUE(kernel.printed("FWPostLogMesage - Buffer overflow. Truncating..."));
    EXPECT_EQ(take(), std::string(255, 'a'));
}

TEST_F(LogPoolTest, TearDownFlushesAndCountsTheLines)
{
    for (int i = 0; i < 5; ++i)
        pool.post("line");
    EXPECT_EQ(pool.deinitialise(), STATUS_SUCCESS);
    EXPECT_TRUE(kernel.printed("FWDeInitLoggingSubSystem - Flushed 5 entries."));
    EXPECT_FALSE(kernel.eventOpen);
    EXPECT_EQ(kernel.liveBlocks(), 0u);

    EXPECT_EQ(pool.post("line"), FW_STATUS_INVALID_PARAMETER);
    char text[256];
    EXPECT_EQ(pool.take(text), FW_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(kernel.liveBlocks(), 0u);
    EXPECT_EQ(pool.deinitialise(), STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(kernel.printed("FWDeInitLoggingSubSystem - The subsystem has not been initialized."));
}

TEST_F(LogPoolTest, SetUpFailures)
{
    EXPECT_EQ(pool.initialise(), STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(kernel.printed("FWInitLoggingSubSystem - The Subsystem has already been initialized."));
    pool.deinitialise();

    kernel.createEventStatus = STATUS_UNSUCCESSFUL;
    EXPECT_EQ(pool.initialise(), STATUS_UNSUCCESSFUL);
    EXPECT_TRUE(kernel.printed("FWInitLoggingSubSystem - Catastrophic failure (1): Can't create event."));
    EXPECT_EQ(kernel.liveBlocks(), 0u);

    kernel.createEventStatus = STATUS_SUCCESS;
    kernel.failAllocation = [](PoolType, std::size_t) { return true; };
    EXPECT_EQ(pool.initialise(), STATUS_BUFFER_TOO_SMALL);
    EXPECT_TRUE(kernel.printed("FWInitLoggingSubSystem - Can't allocate memory."));
    EXPECT_FALSE(pool.isInitialised());
}

TEST_F(LogPoolTest, EveryAllocationCarriesTheDriverTag)
{
    pool.post("line");
    for (auto tag : kernel.tagsSeen)
        EXPECT_EQ(tag, PoolTag);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&PoolTag), 4), "PkWd");
}

} // namespace
