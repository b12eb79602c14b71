#include "client/core/KioskCommand.h"

#include <algorithm>

namespace varnel::client {

namespace {

std::string withoutControlCharacters(const std::string& text)
{
    std::string clean;
    std::copy_if(text.begin(), text.end(), std::back_inserter(clean),
                 [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f; });
    return clean;
}

} // namespace

std::string KioskCommand::line() const
{
    if (kind == Kind::Hide)
        return "HIDE\n";
    std::string text = "OPEN\t" + withoutControlCharacters(flags.text()) + "\t" + withoutControlCharacters(address);
    // A start address that would not fit is cut, as no browser would load it anyway.
    text.resize(std::min(text.size(), MaxLineLength - 1));
    return text + "\n";
}

std::optional<KioskCommand> KioskCommand::parse(std::string_view line)
{
    if (line == "HIDE")
        return hide();
    constexpr std::string_view openWord = "OPEN\t";
    if (!line.starts_with(openWord))
        return std::nullopt;
    line.remove_prefix(openWord.size());
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos)
        return std::nullopt;
    return open(BrowserFlags(std::string(line.substr(0, tab))), std::string(line.substr(tab + 1)));
}

} // namespace varnel::client
