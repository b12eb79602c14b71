#include "driver/core/RuleFileLoader.h"

#include "driver/core/DebugOutput.h"
#include "driver/core/DriverStatus.h"
#include "driver/core/Kernel.h"
#include "driver/core/PolicyStore.h"
#include "driver/core/RuleParser.h"

#include <cstring>

namespace varnel::pktwarden {

RuleFileLoader::RuleFileLoader(Kernel& kernel, PolicyStore& policies) : kernel_(kernel), policies_(policies) {}

std::uint32_t RuleFileLoader::load(FWRuleSet* ruleSet, const char16_t* path)
{
    DebugOutput debug(kernel_);
    auto* buffer = static_cast<char*>(kernel_.allocatePool(PoolType::Paged, RuleFileBufferBytes, 0));
    if (!buffer) {
        debug.print("LoadRuleSetFromFile", "Can't allocate memory from Paged Pool.");
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    const FileReadResult read =
        kernel_.readFile(path, reinterpret_cast<std::uint8_t*>(buffer), RuleFileReadLimit);
    if (!succeeded(read.status)) {
        debug.print("LoadRuleSetFromFile", read.opened ? "Can't read from file." : "Can't open file.");
        kernel_.freePool(buffer);
        return read.status;
    }
    buffer[read.bytesRead] = '\0';
    // The last line is cut when the file goes on behind the bytes read and no LF ended it
    // there (a NUL before the limit ends the text, so nothing is cut then).
    const std::size_t textLength = std::strlen(buffer);
    const bool lastLineCut = read.moreFollows && textLength == read.bytesRead && textLength > 0
        && buffer[textLength - 1] != '\n';
    loadLines(ruleSet, buffer, lastLineCut);
    kernel_.freePool(buffer);
    return STATUS_SUCCESS;
}

void RuleFileLoader::loadLines(FWRuleSet* ruleSet, char* text, bool lastLineCut)
{
    DebugOutput debug(kernel_);
    RuleParser parser(kernel_);
    int number = 0;
    for (char* line = text; *line;) {
        ++number;
        char* end = std::strchr(line, '\n');
        char* next = end ? end + 1 : line + std::strlen(line);
        if (end)
            *end = '\0';
        const std::size_t length = std::strlen(line);
        if (length > 0 && line[length - 1] == '\r')
            line[length - 1] = '\0';

        if (!end && lastLineCut) {
            debug.print("LoadRuleSetFromFile", "Line %d is cut at the file size limit.", number);
            debug.print("LoadRuleSetFromFile", "Error in line %d.", number);
        } else if (line[0] != '\0' && line[0] != '#') {
            FWRule rule;
            const int kind = parser.parseRule(line, &rule);
            if (kind == 0) {
                debug.print("LoadRuleSetFromFile", "Error in line %d.", number);
            } else {
                rule.line = static_cast<std::uint32_t>(number);
                if (!succeeded(policies_.insertRule(ruleSet, &rule, kind)))
                    debug.print("LoadRuleSetFromFile", "Can't insert rule.");
            }
        }
        line = next;
    }
}

} // namespace varnel::pktwarden
