#pragma once
// Loads a rule file into a rule set: reads at most the first 131071 bytes, cuts them into
// lines (LF, one CR before it dropped), skips empty and "#" lines and parses every other one.
// A line with an error is left out and the loading goes on.
#include <cstddef>
#include <cstdint>

namespace varnel::pktwarden {

class Kernel;
class PolicyStore;
struct FWRuleSet;

inline constexpr std::size_t RuleFileBufferBytes = 131072;
inline constexpr std::size_t RuleFileReadLimit = RuleFileBufferBytes - 1;

class RuleFileLoader {
public:
    RuleFileLoader(Kernel& kernel, PolicyStore& policies);

    // LoadRuleSetFromFile: success when the file was read, whatever its lines held.
    std::uint32_t load(FWRuleSet* ruleSet, const char16_t* path);

private:
    void loadLines(FWRuleSet* ruleSet, char* text, bool lastLineCut);

    Kernel& kernel_;
    PolicyStore& policies_;
};

} // namespace varnel::pktwarden
