#pragma once
// The rule grammar: one rule-file line becomes one FWRule.
//   ACTION PROTOCOL DIRECTION FROM source TO destination [option] [NOLOG]
// Tokens are separated by exactly one blank or tab; every error writes its debug line.
#include "driver/core/FWRule.h"

#include <cstdint>

namespace varnel::pktwarden {

class Kernel;

struct Keyword {
    const char* text;
    int value;
};

class RuleParser {
public:
    explicit RuleParser(Kernel& kernel);

    // ParseRule: fills `rule` from `line`, which it cuts apart in place. Returns the rule's
    // list (RuleKindIP .. RuleKindICMP), or 0 after writing the error's debug line.
    int parseRule(char* line, FWRule* rule);

    // GetAddressMap: ADDR[/BITS][:PORT[-PORT]]; ports are read only when `ports` is given.
    // Cuts `text` in place; returns false after writing its error line.
    bool getAddressMap(char* text, std::uint32_t* address, std::uint32_t* mask, FWPortRange* ports);

    // LookupKeyword: the value of the entry whose text equals `token` exactly, or -1.
    static int lookupKeyword(const Keyword* table, const char* token);

    // ParseIPAddress: four dotted numbers 0..255 as an address in network byte order.
    static bool parseIPAddress(const char* text, std::uint32_t* address);

    // FindFirstOf: the first character of `text` that is in `set`, or nullptr.
    static char* findFirstOf(char* text, const char* set);

private:
    bool parseOption(int kind, char*& rest, FWRule* rule);
    bool parseIpProtocol(char*& rest, FWRule* rule);
    bool parseTcpFlags(char*& rest, FWRule* rule);
    bool parseIcmpType(char*& rest, FWRule* rule);

    Kernel& kernel_;
};

} // namespace varnel::pktwarden
