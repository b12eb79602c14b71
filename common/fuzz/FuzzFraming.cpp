// Any bytes fed to the line and block parsers, in pieces, end in lines, blocks or FormatError;
// no line exceeds the limit and no block exceeds the cap.
#include "common/BlockParser.h"
#include "common/FormatError.h"
#include "common/LineParser.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t piece = size > 0 ? 1 + data[0] % 64 : 1;
    varnel::LineParser lines;
    varnel::BlockParser blocks(4096);
    bool linesFailed = false, blocksFailed = false;
    for (std::size_t at = 0; at < size; at += piece) {
        const std::string_view part = bytes.substr(at, piece);
        try {
            if (!linesFailed) {
                lines.feed(part);
                while (auto line = lines.takeLine())
                    if (line->size() > varnel::LineParser::MaxLineBytes)
                        std::abort();
            }
        } catch (const varnel::FormatError&) {
            linesFailed = true;
        }
        try {
            if (!blocksFailed) {
                blocks.feed(part);
                while (auto block = blocks.takeBlock())
                    if (block->size() > 4096)
                        std::abort();
            }
        } catch (const varnel::FormatError&) {
            blocksFailed = true;
        }
    }
    return 0;
}
