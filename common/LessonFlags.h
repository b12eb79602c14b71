#pragma once
// The two flag texts a lesson stores. `LessonRestrictionFlags`: 22 characters '0'/'1', one per item
// of the lesson dialogs' restriction check list, in that list's order, which is not the order of
// the console's `RestrictionFlags`; the table below says which restriction each position means.
// `LessonBrowserFlags`: 10 characters, positions 0 to 6 for the seven browser option boxes (tags 21
// to 27), 7 to 9 always '0'; position i means position i + 1 of `BrowserFlags`. The master builds
// them from its dialogs and sets its dialogs from them; the agent reads them.
#include "common/BrowserFlags.h"
#include "common/RestrictionFlags.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

struct LessonRestrictionItem {
    std::string_view caption; // the check-list caption
    Restriction restriction;  // the same restriction in `RestrictionFlags`
};

class LessonRestrictionFlags {
public:
    static constexpr std::size_t Length = 22;

    // The check list's items in list order: position i of the text is item i.
    static const std::array<LessonRestrictionItem, Length>& items();

    // An empty text, then "1" for each checked item of the list and "0" for each other, in order.
    static std::string build(const std::vector<bool>& checks);
    // Sets the list from a text: item i is checked when character i is '1', else unchecked, for
    // every i below the text's length; items beyond the text keep their state, and characters
    // beyond the list are ignored.
    static void apply(std::string_view text, std::vector<bool>& checks);
    // A position beyond the text, or holding anything but '1', is off.
    static bool isSet(std::string_view text, std::size_t position);
};

class LessonBrowserFlags {
public:
    static constexpr std::size_t Length = 10;
    static constexpr std::size_t OptionCount = 7;
    // The option boxes carry the tags FirstTag to FirstTag + 6; position = tag - FirstTag.
    static constexpr int FirstTag = 21;
    static constexpr std::string_view AllOff = "0000000000";

    // The option boxes' captions, position 0 first.
    static const std::array<std::string_view, OptionCount>& captions();

    // One component of a dialog, as the builder looks at it.
    struct Component {
        int tag = 0;
        bool isOptionBox = false;
        bool checked = false;
    };
    // Starts from "0000000000"; every checked option box with a tag of 20 or more sets the
    // character at tag - 21. A tag whose position lies outside the text sets nothing.
    static std::string build(const std::vector<Component>& components);
    // The state of the box with tag 21 + i at index i; characters missing from a short text are '0'.
    static std::array<bool, Length> boxStates(std::string_view text);
    // What a position means in the kiosk browser's `BrowserFlags`.
    static BrowserSwitch browserSwitch(std::size_t position)
    {
        return static_cast<BrowserSwitch>(static_cast<int>(position) + 1);
    }
};

} // namespace varnel
