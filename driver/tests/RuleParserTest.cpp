#include "driver/core/ByteOrder.h"
#include "driver/core/RuleParser.h"
#include "driver/tests/TestKernel.h"

#include <gtest/gtest.h>

#include <string>

using namespace varnel::pktwarden;
using varnel::pktwarden::test::TestKernel;

namespace {

struct Parsed {
    int kind;
    FWRule rule;
    std::vector<std::string> lines;
};

Parsed parse(std::string line)
{
    TestKernel kernel;
    RuleParser parser(kernel);
    Parsed parsed{};
    parsed.kind = parser.parseRule(line.data(), &parsed.rule);
    parsed.lines = kernel.debugLines();
    return parsed;
}

std::uint32_t address(int a, int b, int c, int d) { return hostToNetwork32(std::uint32_t(a << 24 | b << 16 | c << 8 | d)); }
std::uint16_t port(int value) { return hostToNetwork16(static_cast<std::uint16_t>(value)); }

struct ErrorCase {
    const char* line;
    const char* firstError; // the first debug line, without the prefix
};

class RuleParserErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(RuleParserErrors, RefusesTheLineWithItsMessage)
{
    const auto parsed = parse(GetParam().line);
    EXPECT_EQ(parsed.kind, 0);
    ASSERT_FALSE(parsed.lines.empty());
    EXPECT_EQ(parsed.lines.front(), std::string("PktWarden.sys : ") + GetParam().firstError);
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, RuleParserErrors,
    testing::Values(
        ErrorCase{"", "ParseRule - Action(DROP|PASS) keyword is missing"},
        ErrorCase{" DROP TCP OUT FROM ANY TO ANY", "ParseRule - \"\" is not a valid action."},
        ErrorCase{"drop TCP OUT FROM ANY TO ANY", "ParseRule - \"drop\" is not a valid action."},
        ErrorCase{"DROP", "ParseRule - Protocol(TCP|UDP|IP|ICMP) keyword is missing."},
        ErrorCase{"DROP ", "ParseRule - Protocol(TCP|UDP|IP|ICMP) keyword is missing."},
        ErrorCase{"DROP  TCP OUT", "ParseRule - \"\" is not a valid protocol."},
        ErrorCase{"DROP GRE OUT", "ParseRule - \"GRE\" is not a valid protocol."},
        ErrorCase{"DROP TCP", "ParseRule - \"IN|OUT|BOTH\" keyword is missing."},
        ErrorCase{"DROP TCP UP FROM", "ParseRule - \"UP\" is not \"IN|OUT|BOTH\" keyword."},
        ErrorCase{"DROP TCP OUT", "ParseRule - \"FROM\" keyword is missing."},
        ErrorCase{"DROP TCP OUT FRUM ANY", "ParseRule - \"FRUM\" is not \"FROM\" keyword."},
        ErrorCase{"DROP TCP OUT FROM", "ParseRule - FROM address is missing."},
        ErrorCase{"DROP TCP OUT FROM ANY", "ParseRule - \"TO\" keyword is missing."},
        ErrorCase{"DROP TCP OUT FROM ANY INTO ANY", "ParseRule - \"INTO\" is not \"TO\" keyword."},
        ErrorCase{"DROP TCP OUT FROM ANY TO", "ParseRule - TO address is missing."},
        ErrorCase{"DROP TCP OUT FROM 300.1.1.1 TO ANY", "GetAddressMap - \"300.1.1.1\" is not a valid IP addres."},
        ErrorCase{"DROP TCP OUT FROM ANY TO 10.0.0.1/33", "GetAddressMap - \"33\" is not a valid IP addres mask."},
        ErrorCase{"DROP TCP OUT FROM ANY TO 10.0.0.1/00", "GetAddressMap - \"00\" is not a valid IP addres mask."},
        ErrorCase{"DROP TCP OUT FROM ANY TO ANY:x", "GetAddressMap - \"x\" is not a port."},
        ErrorCase{"DROP TCP OUT FROM ANY TO ANY:65536", "GetAddressMap - \"65536\" is not a port."},
        ErrorCase{"DROP TCP OUT FROM ANY TO ANY:80-00", "GetAddressMap - \"00\" is not a port."},
        ErrorCase{"DROP IP OUT FROM ANY:80 TO ANY", "GetAddressMap - \"ANY:80\" is not a valid IP addres."},
        ErrorCase{"DROP TCP OUT FROM ANY TO ANY:80 ", "ParseRule - \"\" is not \"NOLOG\" keyword."},
        ErrorCase{"DROP TCP OUT FROM ANY TO ANY NOLOG X", "ParseRule - \"NOLOG X\" is not \"NOLOG\" keyword."},
        ErrorCase{"DROP UDP OUT FROM ANY TO ANY IPPROTO 17", "ParseRule - \"IPPROTO 17\" is not \"NOLOG\" keyword."},
        ErrorCase{"DROP IP OUT FROM ANY TO ANY IPPROTOX 6", "ParseRule - \"IPPROTOX\" is not \"IPPROTO\" keyword."},
        ErrorCase{"DROP IP OUT FROM ANY TO ANY IPPROTO", "ParseRule - Protocol number expected after \"IPPROTO\" keyword."},
        ErrorCase{"DROP IP OUT FROM ANY TO ANY IPPROTO 0", "ParseRule - 0 is not a valid ip protocol number."},
        ErrorCase{"DROP IP OUT FROM ANY TO ANY IPPROTO 256", "ParseRule - 256 is not a valid ip protocol number."},
        ErrorCase{"DROP TCP OUT FROM ANY TO ANY FLAGZ S+", "ParseRule - \"FLAGZ\" is not \"FLAGS\" keyword."},
        ErrorCase{"DROP TCP OUT FROM ANY TO ANY FLAGS", "ParseRule - TCP Flags are not defined after \"FLAGS\" keyword."},
        ErrorCase{"DROP TCP OUT FROM ANY TO ANY FLAGS X+", "ParseRule - X is not a valid TCP flag"},
        ErrorCase{"DROP TCP OUT FROM ANY TO ANY FLAGS S", "ParseRule - '+' or '-' is missing after TCP flag S."},
        ErrorCase{"DROP TCP OUT FROM ANY TO ANY FLAGS S*", "ParseRule - '+' or '-' is missing after TCP flag S."},
        ErrorCase{"DROP ICMP IN FROM ANY TO ANY TYPO 8", "ParseRule - \"TYPO\" is not \"TYPE\" keyword."},
        ErrorCase{"DROP ICMP IN FROM ANY TO ANY TYPE", "ParseRule - ICMP type number is not defined after \"TYPE\" keyword."},
        ErrorCase{"DROP ICMP IN FROM ANY TO ANY TYPE 256", "ParseRule - \"256\" is not a valid ICMP type number."},
        ErrorCase{"DROP ICMP IN FROM ANY TO ANY TYPE x", "ParseRule - \"x\" is not a valid ICMP type number."},
        ErrorCase{"DROP ICMP IN FROM ANY TO ANY TYPE 8.", "ParseRule - \"\" is not a valid ICMP code."},
        ErrorCase{"DROP ICMP IN FROM ANY TO ANY TYPE 3.256", "ParseRule - \"256\" is not a valid ICMP code."},
        ErrorCase{"DROP ICMP IN FROM ANY TO ANY TYPE 3.-1", "ParseRule - \"-1\" is not a valid ICMP code."}));

TEST(RuleParser, AddressErrorsNameTheAddressUpToItsFirstCut)
{
    const auto tcp = parse("DROP TCP OUT FROM 300.1.1.1:80 TO ANY");
    EXPECT_EQ(tcp.lines.back(), "PktWarden.sys : ParseRule - \"300.1.1.1\" is not a valid address identifier.");
    const auto icmp = parse("DROP ICMP OUT FROM ANY TO 1.2.3");
    EXPECT_EQ(icmp.lines.back(), "PktWarden.sys : ParseRule - \"1.2.3\" is not a valid IP address.");
}

TEST(RuleParser, ThePolicyFileLinesOfTheFirewallService)
{
    const auto out = parse("DROP TCP OUT FROM ANY TO ANY:80");
    ASSERT_EQ(out.kind, RuleKindTCP);
    EXPECT_EQ(out.rule.action, ActionDrop);
    EXPECT_EQ(out.rule.direction, DirectionOut);
    EXPECT_EQ(out.rule.log, 1);
    EXPECT_EQ(out.rule.sourceMask, 0u);
    EXPECT_EQ(out.rule.sourcePorts.low, 0);
    EXPECT_EQ(out.rule.destinationMask, 0u);
    EXPECT_EQ(out.rule.destinationPorts.low, port(80));
    EXPECT_EQ(out.rule.destinationPorts.high, 0);

    const auto in = parse("DROP TCP IN FROM ANY:80 TO ANY");
    ASSERT_EQ(in.kind, RuleKindTCP);
    EXPECT_EQ(in.rule.direction, DirectionIn);
    EXPECT_EQ(in.rule.sourcePorts.low, port(80));
    EXPECT_EQ(in.rule.destinationPorts.low, 0);
}

TEST(RuleParser, AddressesMasksAndPortRanges)
{
    const auto range = parse("PASS TCP BOTH FROM 192.168.1.20 TO 10.0.0.0/8:1000-2000");
    ASSERT_EQ(range.kind, RuleKindTCP);
    EXPECT_EQ(range.rule.action, ActionPass);
    EXPECT_EQ(range.rule.direction, DirectionBoth);
    EXPECT_EQ(range.rule.sourceAddress, address(192, 168, 1, 20));
    EXPECT_EQ(range.rule.sourceMask, 0xFFFFFFFFu);
    EXPECT_EQ(range.rule.destinationAddress, address(10, 0, 0, 0));
    EXPECT_EQ(range.rule.destinationMask, address(255, 0, 0, 0));
    EXPECT_EQ(range.rule.destinationPorts.low, port(1000));
    EXPECT_EQ(range.rule.destinationPorts.high, port(2000));

    EXPECT_EQ(parse("DROP UDP IN FROM 255.255.255.255/0 TO ANY").rule.sourceAddress, 0xFFFFFFFFu);
    EXPECT_EQ(parse("DROP UDP IN FROM 1.2.3.4/0 TO ANY").rule.sourceMask, 0u);
    EXPECT_EQ(parse("DROP UDP IN FROM 1.2.3.4/32 TO ANY").rule.sourceMask, 0xFFFFFFFFu);
    EXPECT_EQ(parse("DROP UDP IN FROM ANY/99 TO ANY").kind, RuleKindUDP); // the mask of ANY is ignored
    EXPECT_EQ(parse("DROP TCP IN FROM ANY:0 TO ANY").rule.sourcePorts.low, 0);

    // In IP and ICMP rules a port stays in the address text.
    const auto ip = parse("DROP IP OUT FROM 1.2.3.4:80 TO ANY");
    ASSERT_EQ(ip.kind, RuleKindIP);
    EXPECT_EQ(ip.rule.sourceAddress, address(1, 2, 3, 4));
}

TEST(RuleParser, ActionsOptionsAndNolog)
{
    EXPECT_EQ(parse("REJECT TCP OUT FROM ANY TO ANY").rule.action, ActionDrop);
    EXPECT_EQ(parse("DROP TCP OUT FROM ANY TO ANY NOLOG").rule.log, 0);
    EXPECT_EQ(parse("DROP TCP OUT FROM ANY TO ANY\tNOLOG").rule.log, 0);

    const auto ipproto = parse("DROP IP BOTH FROM ANY TO ANY IPPROTO 47 NOLOG");
    ASSERT_EQ(ipproto.kind, RuleKindIP);
    EXPECT_EQ(ipproto.rule.ipProtocol, 47);
    EXPECT_EQ(ipproto.rule.ipProtocolGiven, 1);
    EXPECT_EQ(ipproto.rule.log, 0);

    const auto flags = parse("DROP TCP IN FROM ANY TO ANY FLAGS S+A-");
    ASSERT_EQ(flags.kind, RuleKindTCP);
    EXPECT_EQ(flags.rule.flagsPresent, 0x02);
    EXPECT_EQ(flags.rule.flagsAbsent, 0x10);
    const auto both = parse("DROP TCP IN FROM ANY TO ANY FLAGS S+S-");
    EXPECT_EQ(both.rule.flagsPresent, 0x02);
    EXPECT_EQ(both.rule.flagsAbsent, 0x02);

    const auto type = parse("DROP ICMP IN FROM ANY TO ANY TYPE 8");
    ASSERT_EQ(type.kind, RuleKindICMP);
    EXPECT_EQ(type.rule.icmpTypeGiven, 1);
    EXPECT_EQ(type.rule.icmpType, 8);
    EXPECT_EQ(type.rule.icmpCodeGiven, 0);
    const auto code = parse("DROP ICMP IN FROM ANY TO ANY TYPE 8.0");
    EXPECT_EQ(code.rule.icmpCodeGiven, 1);
    EXPECT_EQ(code.rule.icmpCode, 0);
    EXPECT_EQ(parse("DROP ICMP IN FROM ANY TO ANY TYPE 3.255").rule.icmpCode, 255);

    // A rest that does not start with the protocol's option letter goes to the NOLOG test.
    EXPECT_EQ(parse("DROP TCP IN FROM ANY TO ANY NOLOG").kind, RuleKindTCP);
    EXPECT_EQ(parse("DROP UDP IN FROM ANY TO ANY FLAGS S+").kind, 0);
}

TEST(RuleParser, LookupKeywordIsExact)
{
    static constexpr Keyword table[] = {{"IN", 1}, {"OUT", 0}, {nullptr, 0}};
    EXPECT_EQ(RuleParser::lookupKeyword(table, "OUT"), 0);
    EXPECT_EQ(RuleParser::lookupKeyword(table, "out"), -1);
    EXPECT_EQ(RuleParser::lookupKeyword(table, "OUTX"), -1);
}

} // namespace
