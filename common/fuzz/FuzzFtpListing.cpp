// Any bytes either fail as a listing or give at most the capped number of entries, each of which
// reads back the same after being written as a listing line.
#include "common/FormatError.h"
#include "common/FtpListing.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::time_t now = 1797477600;
    const std::string_view listing(reinterpret_cast<const char*>(data), size);
    try {
        const auto entries = varnel::parseFtpListing(listing, now);
        if (entries.size() > varnel::MaxListingEntries)
            std::abort();
        for (const auto& entry : entries) {
            if (entry.name.empty() || entry.name.size() > varnel::MaxListingNameBytes)
                std::abort();
            if (entry.kind == varnel::FtpListingEntry::Kind::Link)
                continue; // "name -> target" is not written back
            const auto again = varnel::parseFtpListingLine(varnel::formatFtpListingLine(entry, now), now);
            if (!again || again->name != entry.name || again->kind != entry.kind || again->size != entry.size)
                std::abort();
        }
    } catch (const varnel::FormatError&) {
    }
    return 0;
}
