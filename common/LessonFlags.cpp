#include "common/LessonFlags.h"

namespace varnel {

const std::array<LessonRestrictionItem, LessonRestrictionFlags::Length>& LessonRestrictionFlags::items()
{
    using R = Restriction;
    static const std::array<LessonRestrictionItem, Length> list{{
        {"Alt-Tab", R::AltTab},
        {"Alt-F4", R::AltF4},
        {"Alt-Esc", R::AltEsc},
        {"Alt-Enter", R::AltReturn},
        {"Taskbar ausblenden", R::Taskbar},
        {"Systemtray ausblenden", R::TaskTray},
        {"Taskbarlinks ausblenden", R::TaskLinks},
        {"Startschalter ausblenden", R::StartButton},
        {"Strg-Esc", R::CtrlEsc},
        {"Desktop ausblenden", R::Desktop},
        {"Windowstasten deaktivieren", R::WinKeys},
        {"Anwendungstasten deaktivieren", R::AppKey},
        {"Startmenü ersetzen", R::ReplaceStartMenu},
        {"Rechte Maustaste abschalten", R::RightButton},
        {"Strg-Alt-Entf", R::CtrlAltDel},
        {"Anwendung starten", R::StartProgram},
        {"Tastatur sperren", R::Keyboard},
        {"PC herunterfahren", R::Shutdown},
        {"Bildschirm sperren", R::Screen},
        {"Internet sperren", R::Internet},
        {"Multimediatasten sperren", R::MultimediaKeys},
        {"Wechselmedien sperren", R::RemovableMedia},
    }};
    return list;
}

std::string LessonRestrictionFlags::build(const std::vector<bool>& checks)
{
    std::string text;
    text.reserve(checks.size());
    for (bool checked : checks)
        text += checked ? '1' : '0';
    return text;
}

void LessonRestrictionFlags::apply(std::string_view text, std::vector<bool>& checks)
{
    for (std::size_t i = 0; i < text.size() && i < checks.size(); ++i)
        checks[i] = text[i] == '1';
}

bool LessonRestrictionFlags::isSet(std::string_view text, std::size_t position)
{
    return position < text.size() && text[position] == '1';
}

const std::array<std::string_view, LessonBrowserFlags::OptionCount>& LessonBrowserFlags::captions()
{
    static const std::array<std::string_view, OptionCount> list{"Adressleiste sichtbar", "Adresse änderbar",
        "Links aktiv", "Popup Fenster erlauben", "Navigationsschalter sichtbar", "rechte Maustaste aktiv",
        "Beenden erlaubt"};
    return list;
}

std::string LessonBrowserFlags::build(const std::vector<Component>& components)
{
    std::string text(AllOff);
    for (const Component& component : components) {
        if (component.tag < 20 || !component.isOptionBox || !component.checked)
            continue;
        const int position = component.tag - FirstTag;
        if (position >= 0 && position < int(Length))
            text[std::size_t(position)] = '1';
    }
    return text;
}

std::array<bool, LessonBrowserFlags::Length> LessonBrowserFlags::boxStates(std::string_view text)
{
    std::array<bool, Length> states{};
    for (std::size_t i = 0; i < Length; ++i)
        states[i] = i < text.size() && text[i] == '1';
    return states;
}

} // namespace varnel
