#pragma once
// A tree of text rows: the document model behind every tree-list stream (replies, profiles,
// lesson records, program trees, process lists, room files).
#include <cstdint>
#include <string>
#include <vector>

namespace varnel {

struct TreeNode {
    std::int32_t imageIndex = 0;
    std::int32_t selectedIndex = -1;
    std::int32_t stateIndex = -1;
    std::uint32_t nodeData = 0;
    std::vector<std::string> values;
    std::vector<TreeNode> children;

    // Text of column `column`, or an empty text when the row holds fewer values.
    const std::string& value(std::size_t column) const;
    // Sets the text of `column`, first appending empty texts so the values run from column 0.
    void setValue(std::size_t column, std::string text);
    TreeNode& addChild();
};

struct TreeList {
    std::vector<TreeNode> rows;

    // Appends a top-level row holding `text` as value 0 (the shape of reply and profile rows).
    TreeNode& addRow(std::string text = {});
    // Value 0 of top-level row `row`, or an empty text when there is no such row.
    const std::string& text(std::size_t row) const;
    void clear() { rows.clear(); }
    bool operator==(const TreeList&) const = default;
};

bool operator==(const TreeNode& a, const TreeNode& b);

} // namespace varnel
