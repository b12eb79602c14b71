#include "driver/core/RuleParser.h"

#include "driver/core/ByteOrder.h"
#include "driver/core/DebugOutput.h"

#include <cstring>

namespace varnel::pktwarden {

namespace {

constexpr Keyword Actions[] = {{"PASS", ActionPass}, {"DROP", ActionDrop}, {"REJECT", ActionDrop}, {nullptr, 0}};
constexpr Keyword Protocols[] = {
    {"IP", RuleKindIP}, {"TCP", RuleKindTCP}, {"UDP", RuleKindUDP}, {"ICMP", RuleKindICMP}, {nullptr, 0}};
constexpr Keyword Directions[] = {
    {"IN", static_cast<int>(DirectionIn)}, {"OUT", static_cast<int>(DirectionOut)},
    {"BOTH", static_cast<int>(DirectionBoth)}, {nullptr, 0}};
constexpr Keyword TcpFlags[] = {{"F", 0x01}, {"S", 0x02}, {"R", 0x04}, {"P", 0x08}, {"A", 0x10},
                                {"U", 0x20}, {"C", 0x40}, {"E", 0x80}, {nullptr, 0}};

constexpr const char* Separators = " \t";

// Cuts the next token off `rest`; false when nothing is left. A separator directly behind
// another leaves an empty token.
bool nextToken(char*& rest, char*& token)
{
    if (!rest || !*rest)
        return false;
    token = rest;
    char* separator = RuleParser::findFirstOf(rest, Separators);
    if (separator) {
        *separator = '\0';
        rest = separator + 1;
    } else {
        rest = nullptr;
    }
    return true;
}

// Reads a decimal number as far as its digits go, a sign allowed; saturates far beyond any
// range the grammar accepts.
long readLeadingNumber(const char* text)
{
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value > 100000000 ? value : value * 10 + (*text - '0');
    return negative ? -value : value;
}

// A number in first..last where a value of 0 must be written exactly "0".
bool readBoundedNumber(const char* text, long last, long* value)
{
    *value = readLeadingNumber(text);
    if (*value == 0 && std::strcmp(text, "0") != 0)
        return false;
    return *value >= 0 && *value <= last;
}

// A text of decimal digits only, at most `last`.
bool readDigits(const char* text, long last, long* value)
{
    if (!*text)
        return false;
    *value = 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return false;
        *value = *value * 10 + (*text - '0');
        if (*value > last)
            return false;
    }
    return true;
}

std::uint32_t maskOfBits(long bits)
{
    return bits == 0 ? 0 : hostToNetwork32(0xFFFFFFFFu << (32 - bits));
}

} // namespace

RuleParser::RuleParser(Kernel& kernel) : kernel_(kernel) {}

int RuleParser::lookupKeyword(const Keyword* table, const char* token)
{
    for (; table->text; ++table) {
        if (std::strcmp(table->text, token) == 0)
            return table->value;
    }
    return -1;
}

char* RuleParser::findFirstOf(char* text, const char* set)
{
    for (; *text; ++text) {
        if (std::strchr(set, *text))
            return text;
    }
    return nullptr;
}

bool RuleParser::parseIPAddress(const char* text, std::uint32_t* address)
{
    const char* starts[4] = {text, nullptr, nullptr, nullptr};
    for (int i = 1; i < 4; ++i) {
        const char* dot = std::strchr(starts[i - 1], '.');
        if (!dot)
            return false;
        starts[i] = dot + 1;
    }
    std::uint32_t value = 0;
    for (const char* start : starts) {
        const long part = readLeadingNumber(start);
        if (part < 0 || part > 255)
            return false;
        value = value << 8 | static_cast<std::uint32_t>(part);
    }
    *address = hostToNetwork32(value);
    return true;
}

bool RuleParser::getAddressMap(char* text, std::uint32_t* address, std::uint32_t* mask, FWPortRange* ports)
{
    DebugOutput debug(kernel_);
    char* maskText = std::strchr(text, '/');
    if (maskText)
        *maskText++ = '\0';
    char* lowPortText = nullptr;
    char* highPortText = nullptr;
    if (ports) {
        lowPortText = std::strchr(maskText ? maskText : text, ':');
        if (lowPortText)
            *lowPortText++ = '\0';
        highPortText = lowPortText ? std::strchr(lowPortText, '-') : nullptr;
        if (highPortText)
            *highPortText++ = '\0';
    }

    if (std::strcmp(text, "ANY") == 0) {
        *address = 0;
        *mask = 0;
    } else {
        if (!parseIPAddress(text, address)) {
            debug.print("GetAddressMap", "\"%s\" is not a valid IP addres.", text);
            return false;
        }
        long bits = 32;
        if (maskText && !readBoundedNumber(maskText, 32, &bits)) {
            debug.print("GetAddressMap", "\"%s\" is not a valid IP addres mask.", maskText);
            return false;
        }
        *mask = maskOfBits(bits);
    }

    if (ports) {
        long low = 0;
        long high = 0;
        const char* badPort = nullptr;
        if (lowPortText && !readBoundedNumber(lowPortText, 65535, &low))
            badPort = lowPortText;
        else if (highPortText && !readBoundedNumber(highPortText, 65535, &high))
            badPort = highPortText;
        if (badPort) {
            debug.print("GetAddressMap", "\"%s\" is not a port.", badPort);
            return false;
        }
        ports->low = hostToNetwork16(static_cast<std::uint16_t>(low));
        ports->high = hostToNetwork16(static_cast<std::uint16_t>(high));
    }
    return true;
}

int RuleParser::parseRule(char* line, FWRule* rule)
{
    DebugOutput debug(kernel_);
    *rule = FWRule{};
    rule->log = 1;
    char* rest = line;
    char* token = nullptr;

    if (!nextToken(rest, token)) {
        debug.print("ParseRule", "Action(DROP|PASS) keyword is missing");
        return 0;
    }
    const int action = lookupKeyword(Actions, token);
    if (action < 0) {
        debug.print("ParseRule", "\"%s\" is not a valid action.", token);
        return 0;
    }
    rule->action = static_cast<std::uint32_t>(action);

    if (!nextToken(rest, token)) {
        debug.print("ParseRule", "Protocol(TCP|UDP|IP|ICMP) keyword is missing.");
        return 0;
    }
    const int kind = lookupKeyword(Protocols, token);
    if (kind < 0) {
        debug.print("ParseRule", "\"%s\" is not a valid protocol.", token);
        return 0;
    }

    if (!nextToken(rest, token)) {
        debug.print("ParseRule", "\"IN|OUT|BOTH\" keyword is missing.");
        return 0;
    }
    const int direction = lookupKeyword(Directions, token);
    if (direction < 0) {
        debug.print("ParseRule", "\"%s\" is not \"IN|OUT|BOTH\" keyword.", token);
        return 0;
    }
    rule->direction = static_cast<std::uint32_t>(direction);

    const bool hasPorts = kind == RuleKindTCP || kind == RuleKindUDP;
    const char* addressError = hasPorts ? "\"%s\" is not a valid address identifier." : "\"%s\" is not a valid IP address.";

    if (!nextToken(rest, token)) {
        debug.print("ParseRule", "\"FROM\" keyword is missing.");
        return 0;
    }
    if (std::strcmp(token, "FROM") != 0) {
        debug.print("ParseRule", "\"%s\" is not \"FROM\" keyword.", token);
        return 0;
    }
    if (!nextToken(rest, token)) {
        debug.print("ParseRule", "FROM address is missing.");
        return 0;
    }
    if (!getAddressMap(token, &rule->sourceAddress, &rule->sourceMask, hasPorts ? &rule->sourcePorts : nullptr)) {
        debug.print("ParseRule", addressError, token);
        return 0;
    }

    if (!nextToken(rest, token)) {
        debug.print("ParseRule", "\"TO\" keyword is missing.");
        return 0;
    }
    if (std::strcmp(token, "TO") != 0) {
        debug.print("ParseRule", "\"%s\" is not \"TO\" keyword.", token);
        return 0;
    }
    if (!nextToken(rest, token)) {
        debug.print("ParseRule", "TO address is missing.");
        return 0;
    }
    if (std::strcmp(token, "ANY") != 0
        && !getAddressMap(token, &rule->destinationAddress, &rule->destinationMask,
                          hasPorts ? &rule->destinationPorts : nullptr)) {
        debug.print("ParseRule", addressError, token);
        return 0;
    }

    if (rest && !parseOption(kind, rest, rule))
        return 0;
    if (!rest)
        return kind;
    if (std::strcmp(rest, "NOLOG") != 0) {
        debug.print("ParseRule", "\"%s\" is not \"NOLOG\" keyword.", rest);
        return 0;
    }
    rule->log = 0;
    return kind;
}

bool RuleParser::parseOption(int kind, char*& rest, FWRule* rule)
{
    if (kind == RuleKindIP && rest[0] == 'I')
        return parseIpProtocol(rest, rule);
    if (kind == RuleKindTCP && rest[0] == 'F')
        return parseTcpFlags(rest, rule);
    if (kind == RuleKindICMP && rest[0] == 'T')
        return parseIcmpType(rest, rule);
    return true;
}

bool RuleParser::parseIpProtocol(char*& rest, FWRule* rule)
{
    DebugOutput debug(kernel_);
    char* token = nullptr;
    nextToken(rest, token);
    if (std::strcmp(token, "IPPROTO") != 0) {
        debug.print("ParseRule", "\"%s\" is not \"IPPROTO\" keyword.", token);
        return false;
    }
    if (!nextToken(rest, token)) {
        debug.print("ParseRule", "Protocol number expected after \"IPPROTO\" keyword.");
        return false;
    }
    const long number = readLeadingNumber(token);
    if (number < 1 || number > 255) {
        debug.print("ParseRule", "%ld is not a valid ip protocol number.", number);
        return false;
    }
    rule->ipProtocol = static_cast<std::uint8_t>(number);
    rule->ipProtocolGiven = 1;
    return true;
}

bool RuleParser::parseTcpFlags(char*& rest, FWRule* rule)
{
    DebugOutput debug(kernel_);
    char* token = nullptr;
    nextToken(rest, token);
    if (std::strcmp(token, "FLAGS") != 0) {
        debug.print("ParseRule", "\"%s\" is not \"FLAGS\" keyword.", token);
        return false;
    }
    if (!nextToken(rest, token) || !*token) {
        debug.print("ParseRule", "TCP Flags are not defined after \"FLAGS\" keyword.");
        return false;
    }
    for (const char* pair = token; *pair;) {
        const char letter[2] = {pair[0], '\0'};
        const int bit = lookupKeyword(TcpFlags, letter);
        if (bit < 0) {
            debug.print("ParseRule", "%s is not a valid TCP flag", letter);
            return false;
        }
        if (pair[1] == '+') {
            rule->flagsPresent |= static_cast<std::uint8_t>(bit);
        } else if (pair[1] == '-') {
            rule->flagsAbsent |= static_cast<std::uint8_t>(bit);
        } else {
            debug.print("ParseRule", "'+' or '-' is missing after TCP flag %s.", letter);
            return false;
        }
        pair += 2;
    }
    return true;
}

bool RuleParser::parseIcmpType(char*& rest, FWRule* rule)
{
    DebugOutput debug(kernel_);
    char* token = nullptr;
    nextToken(rest, token);
    if (std::strcmp(token, "TYPE") != 0) {
        debug.print("ParseRule", "\"%s\" is not \"TYPE\" keyword.", token);
        return false;
    }
    if (!nextToken(rest, token) || !*token) {
        debug.print("ParseRule", "ICMP type number is not defined after \"TYPE\" keyword.");
        return false;
    }
    char* codeText = std::strchr(token, '.');
    if (codeText)
        *codeText++ = '\0';
    long type = 0;
    if (!readDigits(token, 255, &type)) {
        debug.print("ParseRule", "\"%s\" is not a valid ICMP type number.", token);
        return false;
    }
    rule->icmpType = static_cast<std::uint8_t>(type);
    rule->icmpTypeGiven = 1;
    if (codeText) {
        // A code beyond one byte would be stored cut to its low 8 bits and match another code.
        long code = 0;
        if (!readDigits(codeText, 255, &code)) {
            debug.print("ParseRule", "\"%s\" is not a valid ICMP code.", codeText);
            return false;
        }
        rule->icmpCode = static_cast<std::uint8_t>(code);
        rule->icmpCodeGiven = 1;
    }
    return true;
}

} // namespace varnel::pktwarden
