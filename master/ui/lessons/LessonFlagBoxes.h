#pragma once
// The check boxes both lesson dialogs show: the eight switches (found by their object names),
// the restriction check list `F1Box` (one checkable item per position of
// `LessonRestrictionFlags`) and the seven browser option boxes, found by their tags 21 to 27 as
// `LessonBrowserFlags` numbers them.
#include "master/core/lessons/LessonSwitch.h"

#include "common/LessonFlags.h"

#include <array>
#include <utility>
#include <vector>

class QCheckBox;
class QListWidget;
class QWidget;

namespace varnel::master::LessonFlagBoxes {

using SwitchBoxes = std::vector<std::pair<QCheckBox*, lessons::LessonSwitch>>;
// The dialog's eight switch boxes, each with its switch.
SwitchBoxes switchBoxes(const QWidget& dialog);

// Puts the 22 restriction items into the list, each unchecked.
void fillRestrictions(QListWidget& list);
void showRestrictions(QListWidget& list, const std::vector<bool>& checks);

using OptionBoxes = std::array<QCheckBox*, LessonBrowserFlags::OptionCount>;
// The dialog's option boxes, position 0 (tag 21) first; the dialogs' layouts hold all seven.
OptionBoxes optionBoxes(const QWidget& dialog);

} // namespace varnel::master::LessonFlagBoxes
