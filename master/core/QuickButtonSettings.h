#pragma once
// "VarnelButtons.INI": the four quick buttons F1 to F4 of the classroom console and the speed bar,
// in the master's program folder, sections "F1" to "F4". The one reader and writer for the
// settings dialog, the console and the speed bar; each reader names the length of its own
// `Restrict` default. The settings dialog edits a button's flags in a check list of 22 items: the
// speed bar's 20 items in their order, then the multimedia keys and the removable media.
#include "common/RestrictionFlags.h"

#include <QString>

#include <array>
#include <cstddef>

namespace varnel::master {

struct QuickButton {
    QString Caption;
    QString Hint;
    bool Add = false; // true: its restrictions join those already chosen; false: they replace them
    RestrictionFlags Restrict;
};

struct QuickButtonSettings {
    static inline const QString FileName = QStringLiteral("VarnelButtons.INI");
    static constexpr int Count = 4;
    // The `Restrict` defaults of the readers: the settings dialog and the speed bar read 25 '0',
    // the console 27 '0'.
    static constexpr std::size_t DialogRestrictDefault = 25;
    static constexpr std::size_t ConsoleRestrictDefault = 27;
    // The settings dialog's check list of one button.
    static constexpr int ItemCount = 22;
    using ItemChecks = std::array<bool, ItemCount>;

    std::array<QuickButton, Count> buttons;

    // Missing keys (or a missing file) give an empty caption and hint, `Add` off and
    // `restrictDefaultLength` '0'.
    static QuickButtonSettings read(const QString& path, std::size_t restrictDefaultLength);
    // Writes the four sections (`Restrict` with 22 characters) and keeps every other line of the
    // file. Throws std::runtime_error.
    void write(const QString& path) const;

    // The buttons of a fresh install, as the settings dialog shows them first: "PC's sperren"
    // locks the screens, "WWW-Sperre" the Internet; the two undefined ones add nothing, so a
    // click on one never lifts what is in force.
    static QuickButtonSettings defaults();
    // Writes defaults() when the file does not exist yet, so the console and the speed bar have
    // their buttons from the first start on. Throws std::runtime_error when it cannot be written.
    static void writeDefaultsWhenMissing(const QString& path);

    // The check list's items: position in `RestrictionFlags` and caption.
    static int positionOfItem(int item);
    static QString captionOfItem(int item);
    // `ShowButtonFlags`: the items whose positions hold '1' (beyond the text: unchecked).
    static ItemChecks ShowButtonFlags(const RestrictionFlags& flags);
    // `ButtonFlagsText`: 22 characters, '1' at the position of every checked item.
    static RestrictionFlags ButtonFlagsText(const ItemChecks& checks);
};

} // namespace varnel::master
