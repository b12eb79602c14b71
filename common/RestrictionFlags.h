#pragma once
// Restriction flags: a text of '0' and '1', one position per restriction, position 0 first.
// The table below ties each position to its item in the console's check list, its item in the
// speed bar's check box and the switch the pupil PC sets for it; the console, the speed bar and
// the client all build and read flags through it, so the three always agree.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace varnel {

enum class Restriction : int {
    AltTab = 0,
    AltEsc = 1,
    AltF4 = 2,
    WinKeys = 3,
    CtrlAltDel = 4,
    AppKey = 5,
    CtrlEsc = 6,
    AltReturn = 7,
    Taskbar = 8,
    Desktop = 9,
    StartButton = 10,
    TaskTray = 11,
    TaskLinks = 12,
    RightButton = 13,
    ReplaceStartMenu = 14,
    StartProgram = 15,
    Shutdown = 16,
    Keyboard = 17,
    Screen = 18,
    Internet = 19,
    MultimediaKeys = 20,
    RemovableMedia = 21,
};

inline constexpr std::size_t RestrictionCount = 22;
// The console always writes this many characters; the speed bar writes 25 (positions 20 to 24
// are always '0' there).
inline constexpr std::size_t ConsoleFlagsLength = 22;
inline constexpr std::size_t SpeedBarFlagsLength = 25;
inline constexpr std::size_t SpeedBarItemCount = 20;
// The console's check list: four sections of 4, 5, 6 and 7 items, 22 items in list order.
inline constexpr std::array<int, 4> SectionListSectionSizes{4, 5, 6, 7};
inline constexpr std::size_t SectionListItemCount = 22;

struct RestrictionInfo {
    Restriction restriction;
    int section;                    // console check list: section, counted from 0
    int item;                       // console check list: item inside the section
    std::string_view caption;       // console check-list caption
    int speedBarItem;               // speed-bar item, -1 when the speed bar cannot set it
    std::string_view speedBarCaption;
    std::string_view clientSwitch;  // workstation-lock switch on the pupil PC, empty for other actions
};

// One entry per position, in position order.
const std::array<RestrictionInfo, RestrictionCount>& restrictionTable();
const RestrictionInfo& restrictionInfo(Restriction restriction);
// Index of a check-list item in list order (section 0 items first); -1 for an item that does not exist.
int sectionListIndex(int section, int item);

class RestrictionFlags {
public:
    using SectionListChecks = std::array<bool, SectionListItemCount>; // in list order
    using SpeedBarChecks = std::array<bool, SpeedBarItemCount>;       // in item order

    RestrictionFlags() = default;
    explicit RestrictionFlags(std::string text) : text_(std::move(text)) {}
    static RestrictionFlags allOff(std::size_t length = ConsoleFlagsLength);

    const std::string& text() const { return text_; }
    // A position beyond the end of the text, or holding anything but '1', is off.
    bool isSet(std::size_t position) const;
    bool isSet(Restriction restriction) const { return isSet(static_cast<std::size_t>(restriction)); }
    bool anySet() const;
    // Switches a position on or off; a text too short for the position is first padded with '0'.
    void set(std::size_t position, bool on);
    void set(Restriction restriction, bool on) { set(static_cast<std::size_t>(restriction), on); }

    // The console's flags: 22 characters from the check states of its check list.
    static RestrictionFlags fromSectionList(const SectionListChecks& checks);
    // The check states for the console's list; a text shorter than 22 characters checks nothing.
    SectionListChecks sectionListChecks() const;
    // The speed bar's flags: 25 characters from the check states of its 20 items.
    static RestrictionFlags fromSpeedBar(const SpeedBarChecks& checks);
    // The check states of the speed bar's items; positions beyond the text are unchecked.
    SpeedBarChecks speedBarChecks() const;

    bool operator==(const RestrictionFlags&) const = default;

private:
    std::string text_;
};

} // namespace varnel
