#include "driver/tests/DriverFixture.h"
#include "driver/tests/TestPackets.h"

using namespace varnel::pktwarden;
using namespace varnel::pktwarden::test;

namespace {

class PacketEngineTest : public DriverFixture {
protected:
    void SetUp() override
    {
        ASSERT_EQ(control(IOCTL_FW_INIT_FIREWALL), STATUS_SUCCESS);
        ASSERT_EQ(loadRules("/r", "DROP TCP BOTH FROM ANY TO ANY:80 NOLOG\nDROP UDP BOTH FROM ANY TO ANY:53 NOLOG\n"
                                  "DROP ICMP BOTH FROM ANY TO ANY TYPE 8 NOLOG\n"),
                  STATUS_SUCCESS);
    }

    int sendChain(const std::vector<std::vector<std::uint8_t>>& parts)
    {
        std::vector<PacketBuffer> buffers(parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i)
            buffers[i] = {parts[i].data(), parts[i].size(), i + 1 < parts.size() ? &buffers[i + 1] : nullptr};
        const PacketBuffer* first = buffers.data();
        FirewallContext context{1};
        return driver.filterPacket(&first, &context);
    }

    static std::vector<std::uint8_t> head(const std::vector<std::uint8_t>& packet, std::size_t bytes)
    {
        return {packet.begin(), packet.begin() + static_cast<long>(bytes)};
    }
    static std::vector<std::uint8_t> tail(const std::vector<std::uint8_t>& packet, std::size_t from)
    {
        return {packet.begin() + static_cast<long>(from), packet.end()};
    }
};

TEST_F(PacketEngineTest, MissingPiecesAreCatastrophicAndDropped)
{
    const auto packet = tcpPacket("1.1.1.1", 1, "2.2.2.2", 22);
    PacketBuffer buffer{packet.data(), packet.size(), nullptr};
    const PacketBuffer* first = &buffer;
    const PacketBuffer* none = nullptr;
    FirewallContext context{0};
    EXPECT_EQ(driver.filterPacket(&first, nullptr), Drop);
    EXPECT_TRUE(kernel.printed("FWEngine - Cathastrophic(1) : Firewall context is NULL."));
    EXPECT_EQ(driver.filterPacket(nullptr, &context), Drop);
    EXPECT_TRUE(kernel.printed("FWEngine - Cathastrophic(2) : NULL packet buffer address."));
    EXPECT_EQ(driver.filterPacket(&none, &context), Drop);
    EXPECT_TRUE(kernel.printed("FWEngine - Cathastrophic(3) : NULL packet buffer."));
}

TEST_F(PacketEngineTest, CorruptIpHeadersAreDroppedWhateverTheRules)
{
    control(IOCTL_FW_UNLOAD_POLICY);
    const auto packet = tcpPacket("1.1.1.1", 1, "2.2.2.2", 22);
    EXPECT_EQ(sendChain({head(packet, 19)}), Drop);
    EXPECT_TRUE(kernel.printed("FWEngine - Corrupted IP packet(1) : Buffer size is smaller than minimum IP header size."));

    auto shortHeader = packet;
    shortHeader[0] = 0x44;
    EXPECT_EQ(sendChain({shortHeader}), Drop);
    EXPECT_TRUE(kernel.printed("FWEngine - Corrupted IP packet(2) : IP header length is smaller than minimum IP header size."));

    auto longHeader = packet;
    longHeader[0] = 0x4F; // 60 bytes of header in a 40-byte buffer
    EXPECT_EQ(sendChain({longHeader}), Drop);
    EXPECT_TRUE(kernel.printed("FWEngine - Corrupted IP packet(3) : IP header length does not match the atomic buffer size."));
}

TEST_F(PacketEngineTest, TheTransportHeaderMayLieInTheNextBuffer)
{
    const auto blocked = tcpPacket("1.1.1.1", 1, "2.2.2.2", 80);
    EXPECT_EQ(sendChain({head(blocked, 20), tail(blocked, 20)}), Drop);
    const auto open = tcpPacket("1.1.1.1", 1, "2.2.2.2", 81);
    EXPECT_EQ(sendChain({head(open, 20), tail(open, 20)}), Forward);
}

TEST_F(PacketEngineTest, IpOptionsMoveTheTransportHeader)
{
    auto packet = tcpPacket("1.1.1.1", 1, "2.2.2.2", 80);
    packet[0] = 0x46;
    packet.insert(packet.begin() + 20, {1, 1, 1, 0}); // four bytes of options
    EXPECT_EQ(sendChain({packet}), Drop);
}

TEST_F(PacketEngineTest, ShortTransportHeadersAreDroppedWithTheirLines)
{
    const auto tcp = tcpPacket("1.1.1.1", 1, "2.2.2.2", 22);
    const auto udp = udpPacket("1.1.1.1", 1, "2.2.2.2", 22);
    const auto icmp = icmpPacket("1.1.1.1", "2.2.2.2", 0, 0);
    const struct {
        std::vector<std::vector<std::uint8_t>> chain;
        std::vector<std::string> lines;
    } cases[] = {
        {{head(tcp, 20)}, {"Corrupted packet(5) : A valid TCP header does not exist."}},
        {{head(tcp, 20), head(tail(tcp, 20), 19)},
         {"Buffer size is smaller than minimum TCP header size.", "Corrupted packet(5) : A valid TCP header does not exist."}},
        {{head(tcp, 39)},
         {"Buffer size is smaller than expected IP + TCP header size.", "Corrupted packet(5) : A valid TCP header does not exist."}},
        {{head(udp, 27)},
         {"Buffer size is smaller than expected IP + UDP header size.", "Corrupted packet(6) : A valid UDP header does not exist."}},
        {{head(udp, 20), head(tail(udp, 20), 7)},
         {"Buffer size is smaller than minimum UDP header size.", "Corrupted packet(6) : A valid UDP header does not exist."}},
        {{head(icmp, 23)},
         {"Buffer size is smaller than expected IP + ICMP header size.", "Corrupted packet(7) : A valid ICMP header does not exist."}},
        {{head(icmp, 20), head(tail(icmp, 20), 3)},
         {"Buffer size is smaller than minimum ICMP header size.", "Corrupted packet(7) : A valid ICMP header does not exist."}},
    };
    for (const auto& c : cases) {
        kernel.clearDebugLines();
        EXPECT_EQ(sendChain(c.chain), Drop);
        std::vector<std::string> expected;
        for (const auto& line : c.lines)
            expected.push_back("PktWarden.sys : FWEngine - " + line);
        EXPECT_EQ(kernel.debugLines(), expected);
    }
}

TEST_F(PacketEngineTest, ALaterFragmentNeedsNoTransportHeader)
{
    // 8 bytes of payload at offset 1480: no TCP header, and none is looked for.
    const auto fragment = ipPacket(6, "1.1.1.1", "2.2.2.2", {0, 1, 0, 80, 0, 0, 0, 0}, 185);
    EXPECT_EQ(sendChain({fragment}), Forward);
    EXPECT_TRUE(kernel.debugLines().empty());
}

TEST_F(PacketEngineTest, DirectionComesFromTheContext)
{
    ASSERT_EQ(loadRules("/out", "DROP UDP OUT FROM ANY TO ANY:5000 NOLOG\n"), STATUS_SUCCESS);
    const auto packet = udpPacket("1.1.1.1", 1, "2.2.2.2", 5000);
    EXPECT_EQ(send(packet, 0), Drop);
    EXPECT_EQ(send(packet, 1), Forward);
    EXPECT_EQ(send(packet, 7), Forward); // any non-zero word is "received"
}

TEST_F(PacketEngineTest, WithoutMemoryForTheSnapshotThePacketPasses)
{
    kernel.failAllocation = [](PoolType, std::size_t) { return true; };
    EXPECT_EQ(send(tcpPacket("1.1.1.1", 1, "2.2.2.2", 80), 1), Forward);
    EXPECT_TRUE(kernel.debugLines().empty());
}

TEST_F(PacketEngineTest, OtherProtocolsMeetTheIpRulesOnly)
{
    EXPECT_EQ(send(ipPacket(47, "1.1.1.1", "2.2.2.2", {0, 0, 0, 80}), 1), Forward);
    EXPECT_TRUE(kernel.printed("FWFilter - Unsupported IP protocol."));
    EXPECT_EQ(send(icmpPacket("1.1.1.1", "2.2.2.2", 8, 0), 1), Drop);
    EXPECT_EQ(send(udpPacket("1.1.1.1", 1, "2.2.2.2", 53), 1), Drop);
}

TEST_F(PacketEngineTest, Ipv6PacketsMeetTheRulesWhoseAddressesAreAny)
{
    // The fixture's rules: TCP and UDP port 80 and 53 from ANY to ANY, ICMP type 8.
    ASSERT_EQ(loadRules("/v4", "DROP TCP BOTH FROM 10.0.0.0/8 TO ANY:81 NOLOG\nDROP UDP BOTH FROM ANY TO 1.2.3.4:54 NOLOG\n"
                               "DROP ICMP BOTH FROM ANY TO ANY TYPE 128 NOLOG\nDROP IP BOTH FROM ANY TO ANY IPPROTO 47 NOLOG\n"),
              STATUS_SUCCESS);
    const auto udp6 = [](std::uint16_t port) { return ipv6Packet(17, 1, 2, portsHeader(1000, port, 8)); };
    const auto icmp6 = [](std::uint8_t type) { return ipv6Packet(58, 1, 2, {type, 0, 0, 0, 0, 0, 0, 0}); };
    const struct {
        const char* what;
        std::vector<std::uint8_t> packet;
        int verdict;
    } cases[] = {
        {"TCP to port 80", tcp6Packet(1, 40000, 2, 80), Drop},
        {"TCP to port 8080", tcp6Packet(1, 40000, 2, 8080), Forward},
        {"TCP to port 81, a rule with an IPv4 source", tcp6Packet(1, 40000, 2, 81), Forward},
        {"UDP to port 53", udp6(53), Drop},
        {"UDP to port 54, a rule with an IPv4 destination", udp6(54), Forward},
        {"ICMPv6 echo request (128)", icmp6(128), Drop},
        {"ICMPv6 type 8 (no echo in ICMPv6, but the rule's number)", icmp6(8), Drop},
        {"ICMPv6 echo reply", icmp6(129), Forward},
        {"GRE by IPPROTO", ipv6Packet(47, 1, 2, {0, 0, 0, 0}), Drop},
        {"IPv4 ICMP protocol number in IPv6 is no ICMP", ipv6Packet(1, 1, 2, {8, 0, 0, 0}), Forward},
    };
    for (const auto& c : cases)
        EXPECT_EQ(send(c.packet, 0), c.verdict) << c.what;
}

TEST_F(PacketEngineTest, Ipv6ExtensionHeadersAreSkipped)
{
    auto tcp = portsHeader(40000, 80, 20);
    tcp[12] = 0x50;
    tcp[13] = FlagSYN;
    // Hop-by-hop options (8 bytes), then a routing header of 24 bytes, then TCP.
    std::vector<std::uint8_t> extensions(32, 0);
    extensions[0] = 43;
    extensions[8] = 6;
    extensions[9] = 2;
    EXPECT_EQ(send(ipv6Packet(6, 1, 2, tcp, 0, extensions), 0), Drop);

    // A first fragment carries the TCP header; a later one is payload only.
    std::vector<std::uint8_t> firstFragment{6, 0, 0, 1, 0, 0, 0, 7};
    EXPECT_EQ(send(ipv6Packet(6, 1, 2, tcp, 44, firstFragment), 0), Drop);
    std::vector<std::uint8_t> laterFragment{6, 0, 0x05, 0xC9, 0, 0, 0, 7}; // offset 185
    EXPECT_EQ(send(ipv6Packet(6, 1, 2, {0, 1, 0, 80}, 44, laterFragment), 0), Forward);
    EXPECT_TRUE(kernel.debugLines().empty());
}

TEST_F(PacketEngineTest, UnreadableIpv6PacketsAreDropped)
{
    control(IOCTL_FW_UNLOAD_POLICY);
    const auto packet = tcp6Packet(1, 40000, 2, 22);
    const struct {
        std::vector<std::uint8_t> packet;
        const char* line;
    } cases[] = {
        {head(packet, 39), "Corrupted IPv6 packet(1) : Buffer size is smaller than the IPv6 header size."},
        {ipv6Packet(6, 1, 2, {}, 0, {6, 0, 0, 0}), "Corrupted IPv6 packet(2) : An extension header does not fit the buffer."},
        {ipv6Packet(6, 1, 2, {}, 0, {6, 1, 0, 0, 0, 0, 0, 0}), "Corrupted IPv6 packet(2) : An extension header does not fit the buffer."},
        {head(packet, 50), "Corrupted packet(5) : A valid TCP header does not exist."},
    };
    for (const auto& c : cases) {
        kernel.clearDebugLines();
        EXPECT_EQ(sendChain({c.packet}), Drop) << c.line;
        EXPECT_TRUE(kernel.printedContaining(c.line)) << c.line;
    }
}

TEST_F(PacketEngineTest, Ipv6LogLinesCarryTheAddressesAsText)
{
    ASSERT_EQ(loadRules("/log", "DROP TCP OUT FROM ANY TO ANY:443\nDROP ICMP OUT FROM ANY TO ANY TYPE 135\n"),
              STATUS_SUCCESS);
    EXPECT_EQ(send(tcp6Packet(1, 40000, 2, 443), 0), Drop);
    EXPECT_EQ(send(ipv6Packet(58, 0x10, 2, {135, 0, 0, 0, 0, 0, 0, 0}), 0), Drop);
    EXPECT_EQ(readAllLog(), (std::vector<std::string>{"DROP|1|TCP|OUT|[fd00::1]:40000|[fd00::2]:443|-S------",
                                                      "DROP|2|ICMP|OUT|fd00::10|fd00::2|135.0"}));
}

} // namespace
