#include "master/core/QuickButtonSettings.h"

#include "common/IniFile.h"

#include <filesystem>
#include <string>

namespace varnel::master {

namespace {

std::string sectionOf(int index)
{
    return "F" + std::to_string(index + 1);
}

std::filesystem::path toPath(const QString& path)
{
    return std::filesystem::path(path.toStdString());
}

// The two items beyond the speed bar's: their positions and captions.
constexpr int MultimediaItem = int(SpeedBarItemCount);
constexpr int RemovableMediaItem = int(SpeedBarItemCount) + 1;

} // namespace

QuickButtonSettings QuickButtonSettings::read(const QString& path, std::size_t restrictDefaultLength)
{
    const IniFile ini = IniFile::load(toPath(path));
    const std::string noFlags(restrictDefaultLength, '0');
    QuickButtonSettings settings;
    for (int i = 0; i < Count; ++i) {
        const std::string section = sectionOf(i);
        QuickButton& button = settings.buttons[std::size_t(i)];
        button.Caption = QString::fromStdString(ini.readString(section, "Caption", ""));
        button.Hint = QString::fromStdString(ini.readString(section, "Hint", ""));
        button.Add = ini.readBool(section, "Add", false);
        button.Restrict = RestrictionFlags(ini.readString(section, "Restrict", noFlags));
    }
    return settings;
}

void QuickButtonSettings::write(const QString& path) const
{
    IniFile ini = IniFile::load(toPath(path));
    for (int i = 0; i < Count; ++i) {
        const std::string section = sectionOf(i);
        const QuickButton& button = buttons[std::size_t(i)];
        ini.writeString(section, "Caption", button.Caption.toStdString());
        ini.writeString(section, "Hint", button.Hint.toStdString());
        ini.writeBool(section, "Add", button.Add);
        // Always the 22 positions the settings dialog's list can set.
        RestrictionFlags flags = RestrictionFlags::allOff(ItemCount);
        for (std::size_t position = 0; position < std::size_t(ItemCount); ++position)
            flags.set(position, button.Restrict.isSet(position));
        ini.writeString(section, "Restrict", flags.text());
    }
    ini.save(toPath(path));
}

QuickButtonSettings QuickButtonSettings::defaults()
{
    const auto with = [](Restriction restriction) {
        RestrictionFlags flags = RestrictionFlags::allOff(ItemCount);
        flags.set(restriction, true);
        return flags;
    };
    const RestrictionFlags none = RestrictionFlags::allOff(ItemCount);
    QuickButtonSettings settings;
    settings.buttons = {{
        {QStringLiteral("PC's sperren"), QStringLiteral("Sperrt alle PC's dieses Profils komplett"), false,
            with(Restriction::Screen)},
        {QStringLiteral("WWW-Sperre"), QStringLiteral("Sperrt für alle PC's dieses Profils das Internet"), false,
            with(Restriction::Internet)},
        {QStringLiteral("undefiniert"), QString(), true, none},
        {QStringLiteral("undefiniert"), QString(), true, none},
    }};
    return settings;
}

void QuickButtonSettings::writeDefaultsWhenMissing(const QString& path)
{
    if (std::filesystem::exists(toPath(path)))
        return;
    defaults().write(path);
}

int QuickButtonSettings::positionOfItem(int item)
{
    if (item == MultimediaItem)
        return int(Restriction::MultimediaKeys);
    if (item == RemovableMediaItem)
        return int(Restriction::RemovableMedia);
    for (const RestrictionInfo& info : restrictionTable())
        if (info.speedBarItem == item)
            return int(info.restriction);
    return -1;
}

QString QuickButtonSettings::captionOfItem(int item)
{
    if (item == MultimediaItem)
        return QStringLiteral("Multimediatasten sperren");
    if (item == RemovableMediaItem)
        return QStringLiteral("Wechselmedien sperren");
    const int position = positionOfItem(item);
    if (position < 0)
        return {};
    const std::string_view caption = restrictionTable()[std::size_t(position)].speedBarCaption;
    return QString::fromUtf8(caption.data(), qsizetype(caption.size()));
}

QuickButtonSettings::ItemChecks QuickButtonSettings::ShowButtonFlags(const RestrictionFlags& flags)
{
    ItemChecks checks{};
    for (int item = 0; item < ItemCount; ++item)
        checks[std::size_t(item)] = flags.isSet(std::size_t(positionOfItem(item)));
    return checks;
}

RestrictionFlags QuickButtonSettings::ButtonFlagsText(const ItemChecks& checks)
{
    RestrictionFlags flags = RestrictionFlags::allOff(ItemCount);
    for (int item = 0; item < ItemCount; ++item)
        if (checks[std::size_t(item)])
            flags.set(std::size_t(positionOfItem(item)), true);
    return flags;
}

} // namespace varnel::master
