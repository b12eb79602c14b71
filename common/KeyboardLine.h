#pragma once
// The master's `KEYBOARD` line to a pupil PC's `ClientCommandPort`, in its two forms (fields
// joined as comma text, the third field cp1252 bytes):
//
//   KEYBOARD,KEY,<bytes>   The byte map of the system's first agents: 250..255 press and release
//                          Shift, Ctrl and Alt (even bytes press, odd bytes release), 240..249
//                          are navigation keys, 228..239 F1 to F12, 0..31 the Windows virtual key
//                          of that number, 32..227 characters. The characters 228..255 ("ä", "ö",
//                          "ü" and the others) cannot be typed in this form.
//   KEYBOARD,TEXT,<bytes>  Typed text and nothing else: every byte from 32 to 255 is the cp1252
//                          character of that byte, typed through the pupil's keyboard layout with
//                          the modifiers the layout needs for it; 8, 9, 13, 27 and 127 are the
//                          keys Backspace, Tab, Enter, Esc and Delete that produce them; every
//                          other byte is dropped (LF could not travel inside a line anyway). No
//                          key is held beyond its character.
//
// After either form the agent releases every modifier the line left down. The master sends what
// the teacher types as TEXT lines. A master that knows only the byte map never sends a TEXT line,
// and an agent that knows only the byte map drops one (a `KEYBOARD` line with another action than
// KEY does nothing), so neither end misreads the other.
#include <string>
#include <string_view>
#include <vector>

namespace varnel::keyboard_line {

inline constexpr std::string_view Keyword = "KEYBOARD";
inline constexpr std::string_view ByteMap = "KEY";
inline constexpr std::string_view Text = "TEXT";

// Whether a TEXT line types `byte` (a character or one of the five keys above).
inline bool typesAsText(unsigned char byte)
{
    return byte >= 32 || byte == 8 || byte == 9 || byte == 13 || byte == 27;
}

// The fields of the TEXT line that types `typed` (cp1252 bytes).
inline std::vector<std::string> textFields(std::string typed)
{
    return {std::string(Keyword), std::string(Text), std::move(typed)};
}

} // namespace varnel::keyboard_line
