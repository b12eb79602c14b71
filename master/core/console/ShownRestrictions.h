#pragma once
// What the classroom console shows of the restrictions a PC has, told from its stored flags alone
// (never from what was clicked since the console started): whether a quick button is in force,
// and the text of the tree's "Profil" column. So after a restart, or after one button of several
// was put out, the buttons and the column still say what the PCs have, and a click on a lit
// button lifts what it stands for.
//
// Only lasting restrictions count: starting a program and shutting down are one-shots and never
// make a button or a profile count as in force. A button without lasting positions (such as an
// "undefiniert" one) changes nothing on the PCs, so nothing can tell it: it shows its last click.
#include "master/core/QuickButtonSettings.h"

#include "common/RestrictionFlags.h"

#include <QString>

#include <array>
#include <vector>

namespace varnel::master {

struct ShownRestrictions {
    // The profile whose PCs the tree lists, with its switches; an empty name for none.
    struct Profile {
        QString name;
        RestrictionFlags switches;
    };
    using Buttons = std::array<QuickButton, QuickButtonSettings::Count>;

    // `part` without the one-shots.
    static RestrictionFlags lasting(const RestrictionFlags& part);
    // Every lasting position of `part` is set in `flags`; false for a part without one.
    static bool holds(const RestrictionFlags& flags, const RestrictionFlags& part);

    // A button with lasting positions is in force when every PC of the tree has them (none when the
    // tree is empty); any other button shows `clicked`.
    static bool inForce(const QuickButton& button, const std::vector<RestrictionFlags>& pcs, bool clicked);

    // The "Profil" column of a PC with `flags`: the profile's name when the PC has its switches,
    // the caption of each button whose restrictions it has, "individuell" for what neither
    // explains, and `browser` while the kiosk browser runs there; joined by " + ".
    static QString columnText(
        const RestrictionFlags& flags, const Profile& profile, const Buttons& buttons, const QString& browser);
};

} // namespace varnel::master
