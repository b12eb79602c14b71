#include "driver/tests/DriverFixture.h"
#include "driver/tests/TestPackets.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace varnel::pktwarden;
using namespace varnel::pktwarden::test;

namespace {

class PktWardenDriverTest : public DriverFixture {};

TEST_F(PktWardenDriverTest, RequestsBeforeInitialisation)
{
    std::string line;
    const struct {
        std::uint32_t code;
        std::uint32_t status;
        const char* text;
    } cases[] = {
        {0x43222100, STATUS_NOT_SUPPORTED, nullptr},
        {IOCTL_FW_DEINIT_FIREWALL, STATUS_UNSUCCESSFUL, "DevDeInitFirewall - The system is not initialized."},
        {IOCTL_FW_LOAD_POLICY, STATUS_UNSUCCESSFUL, "DevLoadPolicy - The system is not initialized."},
        {IOCTL_FW_UNLOAD_POLICY, STATUS_UNSUCCESSFUL, "DevUnloadPolicy - The system is not initialized."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(control(c.code, encodePolicyPath("/r")), c.status) << std::hex << c.code;
        if (c.text) {
            EXPECT_TRUE(kernel.printed(c.text)) << c.text;
        }
    }
    EXPECT_EQ(readLog(line), STATUS_INVALID_PARAMETER); // no logging yet
    EXPECT_TRUE(kernel.printed("DevReadLog - Error getting log from the pool."));
}

TEST_F(PktWardenDriverTest, ReadLogNeedsA256ByteBuffer)
{
    ASSERT_EQ(control(IOCTL_FW_INIT_FIREWALL), STATUS_SUCCESS);
    ASSERT_EQ(loadRules("/r", "DROP TCP OUT FROM ANY TO ANY:80\n"), STATUS_SUCCESS);
    send(tcpPacket("10.0.0.1", 40000, "10.0.0.2", 80), 0);
    std::string line;
    EXPECT_EQ(readLog(line, 255), STATUS_UNSUCCESSFUL);
    EXPECT_TRUE(kernel.printed("DevReadLog - Log buffer is too small."));
    EXPECT_EQ(readLog(line), STATUS_SUCCESS);
    EXPECT_EQ(line, "DROP|1|TCP|OUT|10.0.0.1:40000|10.0.0.2:80|-S------");
    EXPECT_EQ(readLog(line), STATUS_INSUFFICIENT_RESOURCES);
}

TEST_F(PktWardenDriverTest, LoadRefusesBadPaths)
{
    ASSERT_EQ(control(IOCTL_FW_INIT_FIREWALL), STATUS_SUCCESS);
    kernel.addFile("/r", "DROP TCP OUT FROM ANY TO ANY:80\n");
    auto longPath = encodePolicyPath("/" + std::string(1022, 'a')); // 2048 bytes with the NUL
    ASSERT_EQ(longPath.size(), 2048u);
    const struct {
        std::vector<std::uint8_t> input;
        const char* text;
    } cases[] = {
        {std::vector<std::uint8_t>(2049, 'a'), "DevLoadPolicy - Buffer overflow for input buffer."},
        {{'/', 0, 'r', 0}, "DevLoadPolicy - The path is not a NUL-terminated UTF-16 text."},
        {{'/', 0, 'r', 0, 0}, "DevLoadPolicy - The path is not a NUL-terminated UTF-16 text."},
        {{}, "DevLoadPolicy - The path is not a NUL-terminated UTF-16 text."},
        {{'/', 0, 0x00, 0xD8, 0, 0}, "DevLoadPolicy - The path is not a NUL-terminated UTF-16 text."},
    };
    for (const auto& c : cases) {
        kernel.clearDebugLines();
        EXPECT_EQ(control(IOCTL_FW_LOAD_POLICY, c.input), STATUS_INVALID_PARAMETER);
        EXPECT_TRUE(kernel.printed(c.text)) << c.text;
    }
    EXPECT_FALSE(driver.policies().exists());
    // 2048 bytes are allowed: the file does not exist, so the load itself fails.
    EXPECT_EQ(control(IOCTL_FW_LOAD_POLICY, longPath), STATUS_UNSUCCESSFUL);
    // Bytes behind the NUL are ignored.
    auto padded = encodePolicyPath("/r");
    padded.insert(padded.end(), {'x', 'y', 'z'});
    EXPECT_EQ(control(IOCTL_FW_LOAD_POLICY, padded), STATUS_SUCCESS);
}

TEST_F(PktWardenDriverTest, AFileThatCannotBeReadDestroysTheWholePolicy)
{
    ASSERT_EQ(control(IOCTL_FW_INIT_FIREWALL), STATUS_SUCCESS);
    const std::size_t baseline = kernel.liveBlocks();
    for (const char* path : {"/1", "/2", "/3"})
        ASSERT_EQ(loadRules(path, "DROP TCP OUT FROM ANY TO ANY:80 NOLOG\n"), STATUS_SUCCESS);
    EXPECT_EQ(send(tcpPacket("1.1.1.1", 1, "2.2.2.2", 80), 0), Drop);
    EXPECT_EQ(control(IOCTL_FW_LOAD_POLICY, encodePolicyPath("/missing")), STATUS_UNSUCCESSFUL);
    EXPECT_TRUE(kernel.printed("DevLoadPolicy - Can't load rules from /missing."));
    EXPECT_FALSE(driver.policies().exists());
    EXPECT_EQ(kernel.liveBlocks(), baseline);
    EXPECT_EQ(send(tcpPacket("1.1.1.1", 1, "2.2.2.2", 80), 0), Forward);
}

TEST_F(PktWardenDriverTest, LoadFailuresOfThePolicyItself)
{
    static_assert(sizeof(FWPolicy) != sizeof(FWRuleSet) && sizeof(FWRuleSet) != sizeof(FWRule)
                  && sizeof(FWPolicy) != sizeof(FWRule));
    ASSERT_EQ(control(IOCTL_FW_INIT_FIREWALL), STATUS_SUCCESS);
    kernel.addFile("/r", "DROP TCP OUT FROM ANY TO ANY:80\n");
    kernel.failAllocation = [](PoolType, std::size_t bytes) { return bytes == sizeof(FWPolicy); };
    EXPECT_EQ(control(IOCTL_FW_LOAD_POLICY, encodePolicyPath("/r")), STATUS_UNSUCCESSFUL);
    EXPECT_TRUE(kernel.printed("DevLoadPolicy - Can't create policy."));

    kernel.failAllocation = nullptr;
    ASSERT_EQ(loadRules("/r1", "DROP TCP OUT FROM ANY TO ANY:80\n"), STATUS_SUCCESS);
    kernel.failAllocation = [](PoolType, std::size_t bytes) { return bytes == sizeof(FWRuleSet); };
    EXPECT_EQ(control(IOCTL_FW_LOAD_POLICY, encodePolicyPath("/r")), STATUS_UNSUCCESSFUL);
    EXPECT_TRUE(kernel.printed("DevLoadPolicy - Can't register rule set."));
    EXPECT_FALSE(driver.policies().exists());
}

TEST_F(PktWardenDriverTest, InitialiseTwiceFailsAndChangesNothing)
{
    ASSERT_EQ(control(IOCTL_FW_INIT_FIREWALL), STATUS_SUCCESS);
    const auto blocks = kernel.liveBlocks();
    EXPECT_EQ(control(IOCTL_FW_INIT_FIREWALL), STATUS_UNSUCCESSFUL);
    EXPECT_TRUE(kernel.printed("DevInitFirewall - The system has already been initialized."));
    EXPECT_TRUE(driver.isInitialised());
    EXPECT_TRUE(kernel.hookInstalled);
    EXPECT_EQ(kernel.liveBlocks(), blocks);
}

TEST_F(PktWardenDriverTest, AFailedHookRegistrationUndoesTheLogger)
{
    kernel.hookStatus = 0xC0000034;
    EXPECT_EQ(control(IOCTL_FW_INIT_FIREWALL), 0xC0000034u);
    EXPECT_TRUE(kernel.printed("DevInitFirewall - Can't hook IP filter driver."));
    EXPECT_FALSE(driver.isInitialised());
    EXPECT_FALSE(kernel.eventOpen);
    EXPECT_EQ(kernel.liveBlocks(), 0u);

    kernel.hookStatus = STATUS_SUCCESS;
    EXPECT_EQ(control(IOCTL_FW_INIT_FIREWALL), STATUS_SUCCESS);
    EXPECT_TRUE(driver.isInitialised());
}

TEST_F(PktWardenDriverTest, DeinitialiseKeepsThePolicyForTheNextInitialisation)
{
    ASSERT_EQ(control(IOCTL_FW_INIT_FIREWALL), STATUS_SUCCESS);
    ASSERT_EQ(loadRules("/r", "DROP TCP OUT FROM ANY TO ANY:80\n"), STATUS_SUCCESS);
    for (int i = 0; i < 5; ++i)
        send(tcpPacket("1.1.1.1", 1, "2.2.2.2", 80), 0);

    kernel.hookStatus = 0xC0000001;
    EXPECT_EQ(control(IOCTL_FW_DEINIT_FIREWALL), STATUS_UNSUCCESSFUL);
    EXPECT_TRUE(kernel.printed("DevDeInitFirewall - Can't unhook IP filter driver."));
    EXPECT_TRUE(driver.isInitialised());
    EXPECT_EQ(driver.log().queuedLines(), 5u);

    kernel.hookStatus = STATUS_SUCCESS;
    EXPECT_EQ(control(IOCTL_FW_DEINIT_FIREWALL), STATUS_SUCCESS);
    EXPECT_TRUE(kernel.printed("FWDeInitLoggingSubSystem - Flushed 5 entries."));
    EXPECT_TRUE(kernel.printed("DevDeInitFirewall - Logging subsystem deleted."));
    EXPECT_FALSE(kernel.hookInstalled);
    EXPECT_TRUE(driver.policies().exists());

    ASSERT_EQ(control(IOCTL_FW_INIT_FIREWALL), STATUS_SUCCESS);
    EXPECT_EQ(send(tcpPacket("1.1.1.1", 1, "2.2.2.2", 80), 0), Drop);
    EXPECT_EQ(readAllLog().size(), 1u);
}

TEST_F(PktWardenDriverTest, UnloadLetsEveryPacketPass)
{
    ASSERT_EQ(control(IOCTL_FW_INIT_FIREWALL), STATUS_SUCCESS);
    EXPECT_EQ(control(IOCTL_FW_UNLOAD_POLICY), STATUS_SUCCESS); // also without a policy
    ASSERT_EQ(loadRules("/r", "DROP IP BOTH FROM ANY TO ANY NOLOG\n"), STATUS_SUCCESS);
    EXPECT_EQ(send(udpPacket("1.1.1.1", 1, "2.2.2.2", 2), 1), Drop);
    EXPECT_EQ(control(IOCTL_FW_UNLOAD_POLICY), STATUS_SUCCESS);
    EXPECT_EQ(send(udpPacket("1.1.1.1", 1, "2.2.2.2", 2), 1), Forward);
}

TEST_F(PktWardenDriverTest, DriverUnloadFreesEverything)
{
    ASSERT_EQ(control(IOCTL_FW_INIT_FIREWALL), STATUS_SUCCESS);
    ASSERT_EQ(loadRules("/r", "DROP TCP OUT FROM ANY TO ANY:80\n"), STATUS_SUCCESS);
    send(tcpPacket("1.1.1.1", 1, "2.2.2.2", 80), 0);
    driver.unload();
    EXPECT_FALSE(kernel.hookInstalled);
    EXPECT_EQ(kernel.liveBlocks(), 0u);

    // A policy left behind a de-initialisation is freed as well.
    ASSERT_EQ(control(IOCTL_FW_INIT_FIREWALL), STATUS_SUCCESS);
    ASSERT_EQ(loadRules("/r", "DROP TCP OUT FROM ANY TO ANY:80\n"), STATUS_SUCCESS);
    ASSERT_EQ(control(IOCTL_FW_DEINIT_FIREWALL), STATUS_SUCCESS);
    driver.unload();
    EXPECT_EQ(kernel.liveBlocks(), 0u);
}

// What a host keeps to put back after it ended: the flag and the rule files, as the requests left them.
TEST_F(PktWardenDriverTest, StateFollowsTheControlRequests)
{
    const auto paths = [this] {
        std::vector<std::string> result;
        for (const auto& path : driver.state().rulePaths)
            result.push_back(std::string(path.begin(), path.end()));
        return result;
    };
    EXPECT_FALSE(driver.state().initialised);
    ASSERT_EQ(control(IOCTL_FW_INIT_FIREWALL), STATUS_SUCCESS);
    ASSERT_EQ(loadRules("/a", "DROP TCP OUT FROM ANY TO ANY:80\n"), STATUS_SUCCESS);
    ASSERT_EQ(loadRules("/b", "PASS IP BOTH FROM ANY TO ANY\n"), STATUS_SUCCESS);
    EXPECT_TRUE(driver.state().initialised);
    EXPECT_EQ(paths(), (std::vector<std::string>{"/a", "/b"}));

    ASSERT_EQ(control(IOCTL_FW_DEINIT_FIREWALL), STATUS_SUCCESS); // the policy stays
    EXPECT_FALSE(driver.state().initialised);
    EXPECT_EQ(paths(), (std::vector<std::string>{"/a", "/b"}));

    ASSERT_EQ(control(IOCTL_FW_INIT_FIREWALL), STATUS_SUCCESS);
    EXPECT_EQ(control(IOCTL_FW_LOAD_POLICY, encodePolicyPath("/missing")), STATUS_UNSUCCESSFUL);
    EXPECT_TRUE(paths().empty()); // the whole policy went
    ASSERT_EQ(loadRules("/a", "DROP TCP OUT FROM ANY TO ANY:80\n"), STATUS_SUCCESS);
    ASSERT_EQ(control(IOCTL_FW_UNLOAD_POLICY), STATUS_SUCCESS);
    EXPECT_TRUE(paths().empty());
    ASSERT_EQ(loadRules("/a", "DROP TCP OUT FROM ANY TO ANY:80\n"), STATUS_SUCCESS);
    driver.unload();
    EXPECT_FALSE(driver.state().initialised);
    EXPECT_TRUE(paths().empty());
}

TEST_F(PktWardenDriverTest, ControlRequestsRunOneAtATime)
{
    ASSERT_EQ(control(IOCTL_FW_INIT_FIREWALL), STATUS_SUCCESS);
    kernel.addFile("/r", "DROP TCP OUT FROM ANY TO ANY:80\n");
    std::atomic<bool> unloadDone{false};
    std::thread unloader;
    kernel.whileReadingFile = [&] {
        if (unloader.joinable())
            return;
        // An unload issued while the file is read must wait for the load to finish.
        unloader = std::thread([&] {
            control(IOCTL_FW_UNLOAD_POLICY);
            unloadDone = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(unloadDone);
    };
    EXPECT_EQ(control(IOCTL_FW_LOAD_POLICY, encodePolicyPath("/r")), STATUS_SUCCESS);
    unloader.join();
    EXPECT_TRUE(unloadDone);
    EXPECT_FALSE(driver.policies().exists());
}

TEST_F(PktWardenDriverTest, RuleSetOrderDecides)
{
    ASSERT_EQ(control(IOCTL_FW_INIT_FIREWALL), STATUS_SUCCESS);
    const auto syn = tcpPacket("10.0.0.1", 40000, "10.0.0.2", 80);
    ASSERT_EQ(loadRules("/pass", "PASS TCP BOTH FROM ANY TO ANY\n"), STATUS_SUCCESS);
    EXPECT_EQ(send(syn, 0), Forward);
    ASSERT_EQ(loadRules("/drop", "DROP TCP OUT FROM ANY TO ANY:80\n"), STATUS_SUCCESS);
    EXPECT_EQ(send(syn, 0), Drop);
    EXPECT_EQ(readAllLog(), (std::vector<std::string>{"PASS|1|TCP|OUT|10.0.0.1:40000|10.0.0.2:80|-S------",
                                                      "PASS|1|TCP|OUT|10.0.0.1:40000|10.0.0.2:80|-S------",
                                                      "DROP|1|TCP|OUT|10.0.0.1:40000|10.0.0.2:80|-S------"}));
}

} // namespace

// Whether a policy's verdicts on a TCP connection follow from its first packet, which lets the
// host pass the rest of an accepted connection without asking the rules.
TEST_F(PktWardenDriverTest, TheHookLearnsWhetherTcpVerdictsFollowTheFirstPacket)
{
    const struct {
        const char* what;
        std::vector<std::string> files;
        bool follows;
    } cases[] = {
        {"the service's two lines", {"DROP TCP OUT FROM ANY TO ANY:80\nDROP TCP IN FROM ANY:80 TO ANY\n"}, true},
        {"the service's four lines",
         {"DROP TCP OUT FROM ANY TO ANY:8080\r\nDROP TCP IN FROM ANY:8080 TO ANY\r\nDROP TCP OUT FROM ANY TO ANY:80\r\n"
          "DROP TCP IN FROM ANY:80 TO ANY\r\n"},
         true},
        {"mirrors in two rule files", {"DROP TCP OUT FROM ANY TO ANY:80\n", "DROP TCP IN FROM ANY:80 TO ANY NOLOG\n"}, true},
        {"mirrored addresses and port ranges",
         {"DROP TCP OUT FROM 10.0.0.0/8 TO 1.2.3.4:80-90\nDROP TCP IN FROM 1.2.3.4:80-90 TO 10.1.0.0/8\n"}, true},
        {"an IP rule that is its own mirror", {"DROP IP BOTH FROM ANY TO ANY\n"}, true},
        {"rules of other protocols only", {"DROP UDP OUT FROM ANY TO ANY:53\nPASS IP BOTH FROM ANY TO ANY IPPROTO 17\n"}, true},
        {"one direction only", {"DROP TCP OUT FROM ANY TO ANY:80\n"}, false},
        {"a port in both directions", {"DROP TCP BOTH FROM ANY TO ANY:80\n"}, false},
        {"a PASS rule", {"PASS TCP OUT FROM ANY TO ANY:80\nPASS TCP IN FROM ANY:80 TO ANY\n"}, false},
        {"a PASS rule of the IP list", {"PASS IP BOTH FROM ANY TO ANY\n"}, false},
        {"a flag test", {"DROP TCP BOTH FROM ANY TO ANY FLAGS R+\n"}, false},
        {"an IP rule for TCP in one direction", {"DROP IP OUT FROM ANY TO 1.2.3.4 IPPROTO 6\n"}, false},
    };
    ASSERT_EQ(control(IOCTL_FW_INIT_FIREWALL), STATUS_SUCCESS);
    EXPECT_EQ(kernel.policyAnnouncements, std::vector<bool>{true}); // no policy: everything passes
    for (const auto& c : cases) {
        ASSERT_EQ(control(IOCTL_FW_UNLOAD_POLICY), STATUS_SUCCESS);
        kernel.policyAnnouncements.clear();
        for (std::size_t i = 0; i < c.files.size(); ++i)
            ASSERT_EQ(loadRules("/f" + std::to_string(i), c.files[i]), STATUS_SUCCESS) << c.what;
        ASSERT_EQ(kernel.policyAnnouncements.size(), c.files.size()) << c.what; // one per load
        EXPECT_EQ(kernel.policyAnnouncements.back(), c.follows) << c.what;
    }

    // Every change is told: unloading, a failed load that destroys the policy, a new INIT.
    kernel.policyAnnouncements.clear();
    ASSERT_EQ(control(IOCTL_FW_UNLOAD_POLICY), STATUS_SUCCESS);
    ASSERT_EQ(loadRules("/one-way", "DROP TCP OUT FROM ANY TO ANY:80\n"), STATUS_SUCCESS);
    EXPECT_EQ(control(IOCTL_FW_LOAD_POLICY, encodePolicyPath("/missing")), STATUS_UNSUCCESSFUL);
    ASSERT_EQ(loadRules("/one-way", "DROP TCP OUT FROM ANY TO ANY:80\n"), STATUS_SUCCESS);
    ASSERT_EQ(control(IOCTL_FW_DEINIT_FIREWALL), STATUS_SUCCESS);
    ASSERT_EQ(control(IOCTL_FW_INIT_FIREWALL), STATUS_SUCCESS);
    EXPECT_EQ(kernel.policyAnnouncements, (std::vector<bool>{true, false, true, false, false}));
}
