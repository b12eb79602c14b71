#include "common/TreeList.h"

namespace varnel {

namespace {
const std::string emptyText;
}

const std::string& TreeNode::value(std::size_t column) const
{
    return column < values.size() ? values[column] : emptyText;
}

void TreeNode::setValue(std::size_t column, std::string text)
{
    if (values.size() <= column)
        values.resize(column + 1);
    values[column] = std::move(text);
}

TreeNode& TreeNode::addChild()
{
    return children.emplace_back();
}

TreeNode& TreeList::addRow(std::string text)
{
    TreeNode& row = rows.emplace_back();
    row.setValue(0, std::move(text));
    return row;
}

const std::string& TreeList::text(std::size_t row) const
{
    return row < rows.size() ? rows[row].value(0) : emptyText;
}

bool operator==(const TreeNode& a, const TreeNode& b)
{
    return a.imageIndex == b.imageIndex && a.selectedIndex == b.selectedIndex && a.stateIndex == b.stateIndex
        && a.nodeData == b.nodeData && a.values == b.values && a.children == b.children;
}

} // namespace varnel
