#pragma once
// The lines by which the agent commands its kiosk browser process: "OPEN", the flags and the
// start address separated by tabs, or "HIDE"; each line ends with LF. Control characters of the
// texts are dropped when a line is written, so a text can never end a field or a line.
#include "common/BrowserFlags.h"

#include <optional>
#include <string>
#include <string_view>

namespace varnel::client {

struct KioskCommand {
    enum class Kind { Open, Hide };

    Kind kind = Kind::Hide;
    BrowserFlags flags;
    std::string address;

    // The longest line a reader accepts, its LF included.
    static constexpr std::size_t MaxLineLength = 16384;

    static KioskCommand open(BrowserFlags flags, std::string address) { return {Kind::Open, std::move(flags), std::move(address)}; }
    static KioskCommand hide() { return {}; }

    std::string line() const;
    // A line without its LF; nothing when it is no command.
    static std::optional<KioskCommand> parse(std::string_view line);

    bool operator==(const KioskCommand&) const = default;
};

} // namespace varnel::client
