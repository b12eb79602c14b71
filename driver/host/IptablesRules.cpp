#include "driver/host/IptablesRules.h"

#include "driver/host/CommandRunner.h"

#include <cstdio>
#include <filesystem>

namespace varnel::pktwarden {

namespace {

constexpr int MaxCopies = 32; // removing stops here even if iptables keeps reporting success

int run(const std::string& program, std::vector<std::string> arguments, bool quiet)
{
    arguments.insert(arguments.begin(), {program, "-w"});
    return CommandRunner::run(arguments, quiet);
}

std::vector<std::string> jump(const std::string& command, const char* hookChain)
{
    return {command, hookChain, "-m", "comment", "--comment", "PktWarden", "-j", IptablesRules::Chain};
}

bool appendRules(const std::string& program, const char* chain, const std::vector<std::vector<std::string>>& rules)
{
    if (run(program, {"-N", chain}, false) != 0)
        return false;
    for (auto rule : rules) {
        rule.insert(rule.begin(), {"-A", chain});
        if (run(program, rule, false) != 0)
            return false;
    }
    return true;
}

// Flushes and deletes a chain when it is there (-S tells); false when that fails.
bool removeChain(const std::string& program, const char* chain)
{
    if (run(program, {"-S", chain}, true) != 0)
        return true;
    return run(program, {"-F", chain}, false) == 0 && run(program, {"-X", chain}, false) == 0;
}

std::string acceptedBit()
{
    char bit[32];
    std::snprintf(bit, sizeof bit, "0x%x/0x%x", IptablesRules::AcceptedMark, IptablesRules::AcceptedMark);
    return bit;
}

} // namespace

IptablesRules::IptablesRules(std::string iptables, std::string ip6tables, int queueNumber)
    : iptables_(std::move(iptables)), ip6tables_(std::move(ip6tables)), queueNumber_(queueNumber)
{
}

std::vector<std::vector<std::string>> IptablesRules::chainRules() const
{
    const std::string bit = acceptedBit();
    char clear[32];
    std::snprintf(clear, sizeof clear, "0x0/0x%x", AcceptedMark);
    // Only a packet without the bit is asked; one the hook sent back marks its connection and
    // passes, whether conntrack could take the mark or not.
    return {
        {"-m", "mark", "!", "--mark", bit, "-j", AskChain},
        {"-m", "mark", "--mark", bit, "-j", "CONNMARK", "--set-xmark", bit},
        {"-m", "mark", "--mark", bit, "-j", "MARK", "--set-xmark", clear},
    };
}

std::vector<std::vector<std::string>> IptablesRules::askChainRules() const
{
    return {
        {"-p", "tcp", "-m", "connmark", "--mark", acceptedBit(), "-j", "RETURN"},
        {"-j", "NFQUEUE", "--queue-num", std::to_string(queueNumber_), "--queue-bypass"},
    };
}

std::vector<std::string> IptablesRules::programs() const
{
    // Without IPv6 in the kernel there are no IPv6 packets to filter, and ip6tables fails.
    if (std::filesystem::exists("/proc/sys/net/ipv6"))
        return {iptables_, ip6tables_};
    return {iptables_};
}

bool IptablesRules::installFor(const std::string& program) const
{
    // The asking chain first: the main chain jumps to it.
    if (!appendRules(program, AskChain, askChainRules()) || !appendRules(program, Chain, chainRules()))
        return false;
    for (const char* hookChain : HookChains) {
        if (run(program, jump("-I", hookChain), false) != 0)
            return false;
    }
    return true;
}

bool IptablesRules::removeFor(const std::string& program) const
{
    bool removed = true;
    for (const char* hookChain : HookChains) {
        int copy = 0;
        // -C tells whether a jump is left; only then is -D's failure a real one.
        for (; copy < MaxCopies && run(program, jump("-C", hookChain), true) == 0; ++copy) {
            if (run(program, jump("-D", hookChain), false) != 0) {
                removed = false;
                break;
            }
        }
        removed = removed && copy < MaxCopies;
    }
    // The main chain first: its jump keeps the asking chain in use.
    removed = removeChain(program, Chain) && removed;
    return removeChain(program, AskChain) && removed;
}

bool IptablesRules::install()
{
    if (!remove())
        return false;
    for (const auto& program : programs()) {
        if (!installFor(program)) {
            remove();
            return false;
        }
    }
    return true;
}

bool IptablesRules::remove()
{
    bool removed = true;
    for (const auto& program : programs())
        removed = removeFor(program) && removed;
    return removed;
}

} // namespace varnel::pktwarden
