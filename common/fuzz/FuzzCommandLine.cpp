// Any line splits into fields; fields written back as comma text split into the same fields; the
// readers of the agents' report lines take any fields or refuse them with a FormatError.
#include "common/CommandLine.h"
#include "common/MissingProgramsLine.h"
#include "common/PcWarningsLine.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> fields = varnel::CommandLine::split(line);
    for (const std::string& field : fields)
        if (field.find('\0') != std::string::npos)
            std::abort();
    // Comma text cannot express a trailing empty field (a comma at the end gives none).
    if (!fields.empty() && !fields.back().empty() && varnel::CommandLine::split(varnel::CommandLine::commaText(fields)) != fields)
        std::abort();
    try {
        (void)varnel::MissingProgramsLine::read(fields);
    } catch (const varnel::FormatError&) {
    }
    try {
        (void)varnel::PcWarningsLine::read(fields);
    } catch (const varnel::FormatError&) {
    }
    return 0;
}
