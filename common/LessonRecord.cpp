#include "common/LessonRecord.h"

#include "common/FormatError.h"

namespace varnel {

const std::array<std::string_view, LessonRecord::ColumnCount>& LessonRecord::columnNames()
{
    static const std::array<std::string_view, ColumnCount> names{"LES_IDENT", "LES_USERID", "LES_CHANGESTAMP",
        "LES_SIGN", "LES_TIME", "LES_AUTOSTOP", "LES_IS_INSTRUCTION", "LES_IS_TEMPLATE", "LES_IS_AUTOOPEN",
        "LES_IS_STARTMENU", "LES_IS_BROWSER", "LES_INSTRUCTION", "LES_TEMPLATE", "LES_OPENPROG", "LES_URL",
        "LES_RESTRICTION", "LES_BROWSER", "LES_INDEX_THEMETYPES", "LES_OPENPROG_PATH", "LES_IS_FREETEMPLATE",
        "LES_FREETEMPLATE", "LES_IS_RESTRICTION", "LES_ROOM_SIGN", "LES_ROOM_INDEX", "LES_CLASS_SIGN",
        "LES_CLASS_INDEX", "LES_DATE", "LES_STATUS", "LES_INDEX_LESSON"};
    return names;
}

TreeList LessonRecord::toTree() const
{
    TreeList tree;
    for (const std::string& row : rows)
        tree.addRow(row);
    return tree;
}

LessonRecord LessonRecord::fromTree(const TreeList& tree)
{
    if (tree.rows.size() < RowCount)
        throw FormatError("lesson record: " + std::to_string(tree.rows.size()) + " rows, " +
                          std::to_string(RowCount) + " expected");
    LessonRecord record;
    for (std::size_t i = 0; i < RowCount; ++i)
        record.rows[i] = tree.text(i);
    return record;
}

TreeList LessonProgramList::toTree() const
{
    TreeList tree;
    for (const LessonProgram& program : programs)
        tree.addRow(program.name).setValue(1, program.path);
    return tree;
}

LessonProgramList LessonProgramList::fromTree(const TreeList& tree)
{
    LessonProgramList list;
    for (const TreeNode& row : tree.rows)
        list.programs.push_back({row.value(0), row.value(1)});
    return list;
}

} // namespace varnel
