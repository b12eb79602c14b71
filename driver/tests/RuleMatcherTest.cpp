#include "common/PktWardenControl.h"
#include "driver/core/LogPool.h"
#include "driver/core/PolicyStore.h"
#include "driver/core/RuleMatcher.h"
#include "driver/core/RuleParser.h"
#include "driver/tests/TestKernel.h"
#include "driver/tests/TestPackets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace varnel::pktwarden;
using namespace varnel::pktwarden::test;

namespace {

using RuleFile = std::vector<std::string>;

class Matching {
public:
    Matching() { log.initialise(); }

    void loadRuleSets(const std::vector<RuleFile>& files)
    {
        if (!store.exists())
            store.create();
        RuleParser parser(kernel);
        for (const auto& file : files) {
            std::uint32_t status = 0;
            FWRuleSet* ruleSet = store.registerRuleSet(status);
            std::uint32_t number = 0;
            for (std::string line : file) {
                FWRule rule;
                const int kind = parser.parseRule(line.data(), &rule);
                rule.line = ++number;
                EXPECT_NE(kind, 0) << line;
                store.insertRule(ruleSet, &rule, kind);
            }
        }
    }

    std::uint32_t filter(const std::vector<std::uint8_t>& packet, std::uint32_t direction)
    {
        FWPacketInfo info{};
        std::memcpy(info.ip, packet.data(), 20);
        std::memcpy(info.transport, packet.data() + 20, std::min<std::size_t>(20, packet.size() - 20));
        return matcher.filterPacket(direction, &info);
    }

    std::vector<std::string> takeLogLines()
    {
        std::vector<std::string> lines;
        char text[256];
        while (log.take(text) == STATUS_SUCCESS)
            lines.emplace_back(text);
        return lines;
    }

    TestKernel kernel;
    PolicyStore store{kernel};
    LogPool log{kernel};
    RuleMatcher matcher{kernel, store, log};
};

struct MatchCase {
    const char* name;
    std::vector<RuleFile> ruleSets;
    std::vector<std::uint8_t> packet;
    std::uint32_t direction;
    std::uint32_t expected;
    std::vector<std::string> logLines;
};

class RuleMatcherCases : public testing::TestWithParam<MatchCase> {};

TEST_P(RuleMatcherCases, DecidesAndLogs)
{
    Matching m;
    m.loadRuleSets(GetParam().ruleSets);
    EXPECT_EQ(m.filter(GetParam().packet, GetParam().direction), GetParam().expected);
    EXPECT_EQ(m.takeLogLines(), GetParam().logLines);
    EXPECT_FALSE(m.kernel.printedContaining("Lock order violated"));
}

const auto syn80 = tcpPacket("192.168.1.20", 1042, "10.1.2.3", 80, FlagSYN);

INSTANTIATE_TEST_SUITE_P(
    Policy, RuleMatcherCases,
    testing::Values(
        MatchCase{"NoRuleSetsPass", {}, syn80, DirectionOut, ActionPass, {}},
        MatchCase{"LogLineOfADroppedSyn", {{"DROP TCP OUT FROM ANY TO ANY:80"}}, syn80, DirectionOut, ActionDrop,
                  {"DROP|1|TCP|OUT|192.168.1.20:1042|10.1.2.3:80|-S------"}},
        MatchCase{"DirectionMustFit", {{"DROP TCP OUT FROM ANY TO ANY:80"}}, syn80, DirectionIn, ActionPass, {}},
        MatchCase{"PassBeforeDropInOneFileShields",
                  {{"PASS TCP BOTH FROM ANY TO ANY", "DROP TCP OUT FROM ANY TO ANY:80"}}, syn80, DirectionOut, ActionPass,
                  {"PASS|1|TCP|OUT|192.168.1.20:1042|10.1.2.3:80|-S------"}},
        MatchCase{"PassAndDropInTwoFilesDrop",
                  {{"PASS TCP BOTH FROM ANY TO ANY NOLOG"}, {"DROP TCP OUT FROM ANY TO ANY:80"}}, syn80, DirectionOut,
                  ActionDrop, {"DROP|1|TCP|OUT|192.168.1.20:1042|10.1.2.3:80|-S------"}},
        MatchCase{"FirstDroppingSetEndsTheDecision",
                  {{"DROP TCP OUT FROM ANY TO ANY:80"}, {"DROP TCP OUT FROM ANY TO ANY"}}, syn80, DirectionOut, ActionDrop,
                  {"DROP|1|TCP|OUT|192.168.1.20:1042|10.1.2.3:80|-S------"}},
        MatchCase{"IpDropAllDropsGre", {{"DROP IP BOTH FROM ANY TO ANY"}}, ipPacket(47, "10.0.0.1", "10.0.0.2", {}),
                  DirectionIn, ActionDrop, {"DROP|1|IP|IN|10.0.0.1|10.0.0.2|47|"}},
        MatchCase{"GreMeetsOnlyIpRules", {{"DROP TCP BOTH FROM ANY TO ANY"}}, ipPacket(47, "10.0.0.1", "10.0.0.2", {}),
                  DirectionIn, ActionPass, {}},
        MatchCase{"IpProtocolOption", {{"DROP IP BOTH FROM ANY TO ANY IPPROTO 17"}}, syn80, DirectionOut, ActionPass, {}},
        MatchCase{"ReversedRangeNeverMatches", {{"DROP TCP OUT FROM ANY TO ANY:1000-999"}},
                  tcpPacket("1.1.1.1", 5, "2.2.2.2", 1000), DirectionOut, ActionPass, {}},
        MatchCase{"RangeIsInclusive", {{"DROP TCP OUT FROM ANY TO 10.0.0.0/8:1000-2000 NOLOG"}},
                  tcpPacket("1.1.1.1", 5, "10.9.9.9", 2000), DirectionOut, ActionDrop, {}},
        MatchCase{"MaskLimitsTheAddress", {{"DROP TCP OUT FROM ANY TO 10.0.0.0/8:1000-2000 NOLOG"}},
                  tcpPacket("1.1.1.1", 5, "11.0.0.1", 1500), DirectionOut, ActionPass, {}},
        MatchCase{"SourcePortZeroMatchesAll", {{"DROP TCP IN FROM ANY:0 TO ANY NOLOG"}},
                  tcpPacket("1.1.1.1", 61000, "2.2.2.2", 22), DirectionIn, ActionDrop, {}},
        MatchCase{"SynWithoutAck", {{"DROP TCP IN FROM ANY TO ANY FLAGS S+A- NOLOG"}},
                  tcpPacket("1.1.1.1", 1, "2.2.2.2", 2, FlagSYN), DirectionIn, ActionDrop, {}},
        MatchCase{"SynAckIsNotMatchedByS+A-", {{"DROP TCP IN FROM ANY TO ANY FLAGS S+A- NOLOG"}},
                  tcpPacket("1.1.1.1", 1, "2.2.2.2", 2, FlagSYN | FlagACK), DirectionIn, ActionPass, {}},
        MatchCase{"AnyOneMustFlagSuffices", {{"DROP TCP IN FROM ANY TO ANY FLAGS S+F+ NOLOG"}},
                  tcpPacket("1.1.1.1", 1, "2.2.2.2", 2, FlagFIN | FlagACK), DirectionIn, ActionDrop, {}},
        MatchCase{"SPlusSMinusMatchesNothing", {{"DROP TCP IN FROM ANY TO ANY FLAGS S+S- NOLOG"}},
                  tcpPacket("1.1.1.1", 1, "2.2.2.2", 2, FlagSYN), DirectionIn, ActionPass, {}},
        MatchCase{"UdpIsNotMatchedByTcpRules", {{"DROP TCP BOTH FROM ANY TO ANY"}}, udpPacket("1.1.1.1", 53, "2.2.2.2", 53),
                  DirectionOut, ActionPass, {}},
        MatchCase{"UdpLine", {{"DROP UDP BOTH FROM ANY TO ANY:53"}}, udpPacket("1.1.1.1", 5353, "2.2.2.2", 53),
                  DirectionOut, ActionDrop, {"DROP|1|UDP|OUT|1.1.1.1:5353|2.2.2.2:53"}},
        MatchCase{"IcmpIsNotMatchedByUdpRules", {{"DROP UDP BOTH FROM ANY TO ANY"}}, icmpPacket("1.1.1.1", "2.2.2.2", 8, 0),
                  DirectionIn, ActionPass, {}},
        MatchCase{"IcmpTypeAndCode", {{"PASS ICMP IN FROM ANY TO ANY TYPE 8.1", "DROP ICMP IN FROM ANY TO ANY TYPE 8"}},
                  icmpPacket("1.1.1.1", "2.2.2.2", 8, 0), DirectionIn, ActionDrop, {"DROP|2|ICMP|IN|1.1.1.1|2.2.2.2|8.0"}},
        MatchCase{"IpAndUdpRulesBothLog", {{"PASS IP BOTH FROM ANY TO ANY", "DROP UDP BOTH FROM ANY TO ANY"}},
                  udpPacket("1.1.1.1", 1, "2.2.2.2", 2), DirectionIn, ActionDrop,
                  {"PASS|1|IP|IN|1.1.1.1|2.2.2.2|17|", "DROP|2|UDP|IN|1.1.1.1:1|2.2.2.2:2"}},
        // A later fragment's payload is not a transport header: only the IP rules see it.
        MatchCase{"LaterFragmentMeetsOnlyIpRules", {{"DROP TCP BOTH FROM ANY TO ANY:80"}},
                  ipPacket(6, "1.1.1.1", "2.2.2.2", portsHeader(1, 80, 20), 0x00B9), DirectionIn, ActionPass, {}},
        MatchCase{"LaterFragmentIpRule", {{"DROP IP BOTH FROM ANY TO 2.2.2.2 NOLOG"}},
                  ipPacket(6, "1.1.1.1", "2.2.2.2", portsHeader(1, 80, 20), 0x00B9), DirectionIn, ActionDrop, {}}),
    [](const testing::TestParamInfo<MatchCase>& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

TEST(RuleMatcher, APacketBeingMatchedKeepsThePolicyAlive)
{
    Matching m;
    m.loadRuleSets({{"DROP TCP OUT FROM ANY TO ANY:80"}});
    const std::size_t withPolicy = m.kernel.liveBlocks();

    FWPolicy* held = m.store.acquire(); // as a packet does while it is matched
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(m.store.destroy(), STATUS_SUCCESS);
    EXPECT_FALSE(m.store.exists());
    EXPECT_EQ(m.kernel.liveBlocks(), withPolicy); // detached, not freed
    EXPECT_EQ(held->firstRuleSet->lists[RuleKindTCP - 1].count, 1u);
    m.store.release(held);
    EXPECT_LT(m.kernel.liveBlocks(), withPolicy);
    EXPECT_EQ(m.filter(syn80, DirectionOut), ActionPass);
}

TEST(RuleMatcher, MatchingWhilePoliciesComeAndGo)
{
    Matching m;
    std::atomic<bool> stop{false};
    std::atomic<int> drops{0};
    std::thread packets([&] {
        while (!stop) {
            if (m.filter(syn80, DirectionOut) == ActionDrop)
                ++drops;
            m.takeLogLines();
        }
    });
    for (int round = 0; round < 300; ++round) {
        m.loadRuleSets({{"PASS UDP BOTH FROM ANY TO ANY", "DROP TCP OUT FROM ANY TO ANY:80"}, {"DROP IP IN FROM ANY TO ANY"}});
        m.store.destroy();
    }
    stop = true;
    packets.join();
    EXPECT_FALSE(m.kernel.printedContaining("Lock order violated"));
    m.takeLogLines();
    EXPECT_EQ(m.kernel.liveBlocks(), 1u); // the logger itself
}

} // namespace
