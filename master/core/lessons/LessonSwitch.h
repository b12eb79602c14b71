#pragma once
// The eight switches of a lesson and of a distribution's copy of it: each a check box of the two
// lesson dialogs and a logical column of LESSONS and LESSONEXPLOR.
#include "master/core/db/Lessons.h"

namespace varnel::master::lessons {

enum class LessonSwitch { AutoStop, Instruction, Worksheet, AutoOpen, StartMenu, Browser, FreeTemplate, Restriction };

// The member of a lesson row that holds the switch: `row.*switchColumn(which)`.
constexpr bool db::LessonRow::*switchColumn(LessonSwitch which)
{
    switch (which) {
    case LessonSwitch::AutoStop: return &db::LessonRow::autoStop;
    case LessonSwitch::Instruction: return &db::LessonRow::isInstruction;
    case LessonSwitch::Worksheet: return &db::LessonRow::isTemplate;
    case LessonSwitch::AutoOpen: return &db::LessonRow::isAutoOpen;
    case LessonSwitch::StartMenu: return &db::LessonRow::isStartMenu;
    case LessonSwitch::Browser: return &db::LessonRow::isBrowser;
    case LessonSwitch::FreeTemplate: return &db::LessonRow::isFreeTemplate;
    case LessonSwitch::Restriction: return &db::LessonRow::isRestriction;
    }
    return &db::LessonRow::autoStop;
}

} // namespace varnel::master::lessons
