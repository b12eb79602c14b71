#include "platform/ProgramOptions.h"

#include <algorithm>
#include <utility>

namespace varnel {

ProgramOptions::ProgramOptions(int argc, char** argv)
    : arguments(argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>())
{
}

ProgramOptions::ProgramOptions(std::vector<std::string> given) : arguments(std::move(given)) {}

bool ProgramOptions::has(std::string_view name) const
{
    return std::find(arguments.begin(), arguments.end(), name) != arguments.end();
}

std::optional<std::string> ProgramOptions::value(std::string_view name) const
{
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == name)
            return arguments[i + 1];
    return std::nullopt;
}

} // namespace varnel
