#include "common/RestrictionFlags.h"

namespace varnel {

namespace {

using R = Restriction;

constexpr std::array<RestrictionInfo, RestrictionCount> table{{
    {R::AltTab, 0, 0, "Alt + Tab", 0, "Alt-Tab", "noAltTab"},
    {R::AltEsc, 0, 2, "Alt + ESC", 2, "Alt-Esc", "noAltEsc"},
    {R::AltF4, 0, 1, "Alt + F4", 1, "Alt-F4", "noAltF4"},
    {R::WinKeys, 2, 1, "Windowstasten", 10, "Windowstasten deaktivieren", "noWinkeys"},
    {R::CtrlAltDel, 3, 0, "Strg + Alt + Entf", 14, "Strg-Alt-Entf", "noCtrlAltDel"},
    {R::AppKey, 2, 2, "Anwendungstasten", 11, "Anwendungstasten deaktivieren", "noAppkey"},
    {R::CtrlEsc, 1, 4, "Strg + ESC", 8, "Strg-Esc", "noCtrlEsc"},
    {R::AltReturn, 0, 3, "Alt + Enter", 3, "Alt-Enter", "noAltReturn"},
    {R::Taskbar, 1, 0, "Taskbar ausblenden", 4, "Taskbar ausblenden", "noTaskbar"},
    {R::Desktop, 2, 0, "Desktop ausblenden", 9, "Desktop ausblenden", "noDesktop"},
    {R::StartButton, 1, 3, "Startschalter", 7, "Startschalter ausblenden", "noStartbutton"},
    {R::TaskTray, 1, 1, "Systemtray", 5, "Systemtray ausblenden", "noTaskTray"},
    {R::TaskLinks, 1, 2, "Taskbar Links", 6, "Taskbarlinks ausblenden", "noTaskLinks"},
    {R::RightButton, 2, 5, "Rechte Maustaste", 13, "Rechte Maustaste abschalten", "noRButton"},
    {R::ReplaceStartMenu, 2, 4, "Startmenü ersetzen", 12, "Startmenü ersetzen", ""},
    {R::StartProgram, 3, 1, "Anwendung starten", 15, "Anwendung starten", ""},
    {R::Shutdown, 3, 6, "PC herunterfahren", 17, "PC herunterfahren", ""},
    {R::Keyboard, 3, 2, "Tastatur sperren", 16, "Tastatur sperren", ""},
    {R::Screen, 3, 3, "Bildschirm sperren", 18, "Bildschirm sperren", ""},
    {R::Internet, 3, 4, "Internet sperren", 19, "Internet sperren", ""},
    {R::MultimediaKeys, 2, 3, "Multimediatasten", -1, "", ""},
    {R::RemovableMedia, 3, 5, "Wechselmedien sperren", -1, "", ""},
}};

} // namespace

const std::array<RestrictionInfo, RestrictionCount>& restrictionTable()
{
    return table;
}

const RestrictionInfo& restrictionInfo(Restriction restriction)
{
    return table[static_cast<std::size_t>(restriction)];
}

int sectionListIndex(int section, int item)
{
    if (section < 0 || section >= int(SectionListSectionSizes.size()) || item < 0
        || item >= SectionListSectionSizes[section])
        return -1;
    int index = item;
    for (int s = 0; s < section; ++s)
        index += SectionListSectionSizes[s];
    return index;
}

RestrictionFlags RestrictionFlags::allOff(std::size_t length)
{
    return RestrictionFlags(std::string(length, '0'));
}

bool RestrictionFlags::isSet(std::size_t position) const
{
    return position < text_.size() && text_[position] == '1';
}

bool RestrictionFlags::anySet() const
{
    return text_.find('1') != std::string::npos;
}

void RestrictionFlags::set(std::size_t position, bool on)
{
    if (text_.size() <= position)
        text_.resize(position + 1, '0');
    text_[position] = on ? '1' : '0';
}

RestrictionFlags RestrictionFlags::fromSectionList(const SectionListChecks& checks)
{
    RestrictionFlags flags = allOff(ConsoleFlagsLength);
    for (std::size_t position = 0; position < RestrictionCount; ++position) {
        const RestrictionInfo& info = table[position];
        if (checks[sectionListIndex(info.section, info.item)])
            flags.set(position, true);
    }
    return flags;
}

RestrictionFlags::SectionListChecks RestrictionFlags::sectionListChecks() const
{
    SectionListChecks checks{};
    if (text_.size() < ConsoleFlagsLength)
        return checks;
    for (std::size_t position = 0; position < RestrictionCount; ++position) {
        const RestrictionInfo& info = table[position];
        checks[sectionListIndex(info.section, info.item)] = isSet(position);
    }
    return checks;
}

RestrictionFlags RestrictionFlags::fromSpeedBar(const SpeedBarChecks& checks)
{
    RestrictionFlags flags = allOff(SpeedBarFlagsLength);
    for (std::size_t position = 0; position < RestrictionCount; ++position) {
        const int item = table[position].speedBarItem;
        if (item >= 0 && checks[item])
            flags.set(position, true);
    }
    return flags;
}

RestrictionFlags::SpeedBarChecks RestrictionFlags::speedBarChecks() const
{
    SpeedBarChecks checks{};
    for (std::size_t position = 0; position < RestrictionCount; ++position) {
        const int item = table[position].speedBarItem;
        if (item >= 0)
            checks[item] = isSet(position);
    }
    return checks;
}

} // namespace varnel
