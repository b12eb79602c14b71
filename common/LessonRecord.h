#pragma once
// `LessonRecord` and `LessonProgramList`, the two tree documents of a lesson package.
//
// The record describes one distribution of a lesson in 36 top-level rows without children, each
// holding its text as value 0: the subject area, the lesson, the distribution's caption, its room
// and class keys and names (rows 0 to 6), then the 29 columns of the distribution's LESSONEXPLOR
// row in column order (rows 7 to 35), logical columns as "Wahr" or "Falsch". Row 7 is the
// distribution ident that the pupil's `LESSON` and `WORKRESULT` lines carry back.
//
// The program list holds one top-level row per program allowed during the lesson: value 0 its
// name as the program tree shows it, value 1 its path on the pupil PC.
//
// Texts are the 8-bit (cp1252) texts of the wire; the row headers carry no meaning.
#include "common/TreeList.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

class LessonRecord {
public:
    static constexpr std::size_t RowCount = 36;
    // The first row that holds a LESSONEXPLOR column; columnNames() lists them from here on.
    static constexpr std::size_t FirstColumnRow = 7;
    static constexpr std::size_t ColumnCount = RowCount - FirstColumnRow;
    static constexpr std::string_view True = "Wahr";
    static constexpr std::string_view False = "Falsch";

    enum Row : std::size_t {
        SubjectArea = 0,   // THT_SIGN of the distribution's subject area
        Lesson = 1,        // LES_SIGN of the lesson
        Caption = 2,       // date " - " class " - " room
        RoomIndex = 3,
        RoomSign = 4,
        ClassIndex = 5,
        ClassSign = 6,
        DistributionIdent = 7, // LES_IDENT of the distribution
        UserId = 8,
        ChangeStamp = 9,
        LessonSign = 10,
        Time = 11,
        AutoStop = 12,
        IsInstruction = 13,
        IsTemplate = 14,
        IsAutoOpen = 15,
        IsStartMenu = 16,
        IsBrowser = 17,
        Instruction = 18,  // "Lesson_" + file name
        Template = 19,     // "Template_" + file name
        OpenProg = 20,
        Url = 21,
        Restrictions = 22, // LessonRestrictionFlags
        Browser = 23,      // LessonBrowserFlags
        IndexThemeTypes = 24,
        OpenProgPath = 25,
        IsFreeTemplate = 26,
        FreeTemplate = 27,
        IsRestriction = 28,
        ExplorRoomSign = 29,
        ExplorRoomIndex = 30,
        ExplorClassSign = 31,
        ExplorClassIndex = 32,
        Date = 33,
        Status = 34,
        IndexLesson = 35,
    };

    // The LESSONEXPLOR columns of rows 7 to 35, in row order.
    static const std::array<std::string_view, ColumnCount>& columnNames();
    static std::string_view flagText(bool on) { return on ? True : False; }

    const std::string& text(Row row) const { return rows[row]; }
    void setText(Row row, std::string text) { rows[row] = std::move(text); }
    bool flag(Row row) const { return rows[row] == True; }

    TreeList toTree() const;
    // Reads the first 36 rows' values 0; throws FormatError for a tree with fewer rows.
    static LessonRecord fromTree(const TreeList& tree);

    bool operator==(const LessonRecord&) const = default;

    std::array<std::string, RowCount> rows;
};

struct LessonProgram {
    std::string name; // LPG_SIGN
    std::string path; // LPG_PATH
    bool operator==(const LessonProgram&) const = default;
};

class LessonProgramList {
public:
    TreeList toTree() const;
    // Every top-level row as (value 0, value 1); children are not part of the format and are ignored.
    static LessonProgramList fromTree(const TreeList& tree);

    bool operator==(const LessonProgramList&) const = default;

    std::vector<LessonProgram> programs;
};

} // namespace varnel
