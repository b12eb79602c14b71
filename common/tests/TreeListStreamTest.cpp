#include "common/TreeListStream.h"

#include "common/ByteOrder.h"
#include "common/FormatError.h"
#include "Bytes.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace varnel;
using varnel::test::hex;

namespace {

// The header of a freshly made row (ImageIndex 0, SelectedIndex -1, StateIndex -1, NodeData 0)
// with the given child and value counts.
std::string newRowHeader(int children, int values)
{
    std::string header = hex("18000000 00000000 FFFFFFFF FFFFFFFF 00000000");
    header += hex("0" + std::to_string(children) + "000000");
    header += hex("0" + std::to_string(values) + "000000");
    return header;
}

TreeList threeRows()
{
    TreeList tree;
    tree.addRow("eins");
    tree.addRow("zwei").setValue(2, "drei");
    TreeNode& parent = tree.addRow("Ordner");
    parent.addChild().setValue(0, "Kind");
    parent.addChild().addChild().setValue(1, "Enkel, mit Komma \r\n");
    return tree;
}

} // namespace

TEST(TreeListStream, EmptyTreeIsEightBytes)
{
    EXPECT_EQ(TreeListStream::write(TreeList{}), hex("FFFFFFFF 00000000"));
    TreeList tree;
    tree.addRow("stale");
    EXPECT_EQ(TreeListStream::read(hex("FFFFFFFF 00000000"), tree), 8u);
    EXPECT_TRUE(tree.rows.empty());
}

TEST(TreeListStream, RowWithTwoTextsIsWrittenByteForByte)
{
    TreeList tree;
    TreeNode& row = tree.addRow("a");
    row.setValue(1, "");
    EXPECT_EQ(TreeListStream::write(tree), hex("FFFFFFFF 01000000") + newRowHeader(0, 2) + hex("01000000 61 00000000"));
}

TEST(TreeListStream, SettingALaterColumnPadsTheEarlierOnes)
{
    TreeList tree;
    tree.rows.emplace_back().setValue(3, "x");
    EXPECT_EQ(TreeListStream::write(tree),
        hex("FFFFFFFF 01000000") + newRowHeader(0, 4) + hex("00000000 00000000 00000000 01000000 78"));
}

TEST(TreeListStream, OldFormHasOneByteTextLengths)
{
    const std::string old = hex("02000000") + newRowHeader(0, 1) + hex("02 6869") + newRowHeader(0, 2) + hex("00 FF") + std::string(255, 'z');
    const TreeList tree = TreeListStream::parse(old);
    ASSERT_EQ(tree.rows.size(), 2u);
    EXPECT_EQ(tree.text(0), "hi");
    EXPECT_EQ(tree.rows[1].values, (std::vector<std::string>{"", std::string(255, 'z')}));
}

TEST(TreeListStream, ExtraHeaderBytesAreSkipped)
{
    std::string stream = hex("FFFFFFFF 01000000 1C000000 05000000 06000000 07000000 08000000 00000000 01000000 DEADBEEF 01000000 71");
    const TreeList tree = TreeListStream::parse(stream);
    ASSERT_EQ(tree.rows.size(), 1u);
    EXPECT_EQ(tree.rows[0].imageIndex, 5);
    EXPECT_EQ(tree.rows[0].selectedIndex, 6);
    EXPECT_EQ(tree.rows[0].stateIndex, 7);
    EXPECT_EQ(tree.rows[0].nodeData, 8u);
    EXPECT_EQ(tree.text(0), "q");
}

TEST(TreeListStream, RoundTripReproducesTheBytes)
{
    const std::string first = TreeListStream::write(threeRows());
    const TreeList read = TreeListStream::parse(first);
    EXPECT_EQ(read, threeRows());
    EXPECT_EQ(TreeListStream::write(read), first);
}

TEST(TreeListStream, ReadStopsAtTheEndOfTheStreamAndSaysHowFarItRead)
{
    const std::string stream = TreeListStream::write(threeRows());
    TreeList tree;
    EXPECT_EQ(TreeListStream::read(stream + "trailing bytes", tree), stream.size());
}

TEST(TreeListStream, StreamCutInTheThirdRowKeepsTheRowsReadSoFar)
{
    const std::string stream = TreeListStream::write(threeRows());
    TreeList firstTwo = threeRows();
    firstTwo.rows.pop_back();
    const std::size_t thirdRow = TreeListStream::write(firstTwo).size();
    TreeList tree;
    EXPECT_THROW(TreeListStream::read(std::string_view(stream).substr(0, thirdRow + 10), tree), FormatError);
    ASSERT_EQ(tree.rows.size(), 3u);
    EXPECT_EQ(tree.text(0), "eins");
    EXPECT_EQ(tree.rows[1].value(2), "drei");
}

TEST(TreeListStream, MalformedInputIsRefusedWithAClearError)
{
    const std::string header = hex("FFFFFFFF 01000000");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"nothing", ""},
        {"mark only", hex("FFFFFFFF")},
        {"header size 23", header + hex("17000000") + std::string(23, '\0')},
        {"header size huge", header + hex("00100000") + std::string(24, '\0')},
        {"negative header size", header + hex("F0FFFFFF")},
        {"negative text length", header + newRowHeader(0, 1) + hex("FEFFFFFF")},
        {"text longer than the stream", header + newRowHeader(0, 1) + hex("10000000 61")},
        {"value count beyond the stream", header + hex("18000000 00000000 00000000 00000000 00000000 00000000 FFFFFF7F")},
        {"child count beyond the stream", header + hex("18000000 00000000 00000000 00000000 00000000 FFFFFF7F 00000000")},
        {"root count beyond the stream", hex("FFFFFFFF FFFFFF7F") + newRowHeader(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TreeList tree;
        EXPECT_THROW(TreeListStream::read(c.bytes, tree), FormatError);
    }
}

TEST(TreeListStream, NestingDeeperThanTheLimitIsRefused)
{
    TreeList tree;
    TreeNode* node = &tree.addRow("top");
    for (int depth = 1; depth < TreeListStream::MaxDepth; ++depth)
        node = &node->addChild();
    EXPECT_NO_THROW(TreeListStream::parse(TreeListStream::write(tree)));
    node->addChild();
    EXPECT_THROW(TreeListStream::parse(TreeListStream::write(tree)), FormatError);
}

namespace {

// A marked stream of `roots` top-level rows of `values` empty texts each, built without a tree:
// 200,000 empty texts take 800 KB of stream and 6.4 MB as texts.
std::string rowsOfEmptyValues(int roots, int values, bool oldForm = false)
{
    std::string bytes;
    if (!oldForm)
        appendLittleEndian32(bytes, -1);
    appendLittleEndian32(bytes, roots);
    for (int row = 0; row < roots; ++row) {
        for (const int field : {24, 0, -1, -1, 0, 0, values})
            appendLittleEndian32(bytes, field);
        bytes.append(std::size_t(values) * (oldForm ? 1 : 4), '\0');
    }
    return bytes;
}

std::string nestedRows(int depth)
{
    TreeList tree;
    TreeNode* node = &tree.addRow("top");
    for (int level = 1; level < depth; ++level)
        node = &node->addChild();
    return TreeListStream::write(tree);
}

} // namespace

TEST(TreeListStream, CountsPastTheLimitsAreRefusedBeforeTheyAreRead)
{
    using Limits = TreeListStream::Limits;
    const struct {
        const char* name;
        std::string bytes;
        Limits limits;
        Limits justEnough;
    } cases[] = {
        {"a row of 200,000 values", rowsOfEmptyValues(1, 200'000), {.maxValuesPerRow = 16}, {.maxValuesPerRow = 200'000}},
        {"the same in the old form", rowsOfEmptyValues(1, 200'000, true), {.maxValuesPerRow = 16}, {.maxValuesPerRow = 200'000}},
        {"values in all", rowsOfEmptyValues(3, 10), {.maxValues = 29}, {.maxValues = 30}},
        {"top-level rows", rowsOfEmptyValues(5, 0), {.maxRows = 4}, {.maxRows = 5}},
        {"rows at every depth", TreeListStream::write(threeRows()), {.maxRows = 5}, {.maxRows = 6}},
        {"depth", nestedRows(3), {.maxDepth = 2}, {.maxDepth = 3}},
        {"a child in a flat document", TreeListStream::write(threeRows()), {.maxDepth = 1}, {.maxDepth = 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(TreeListStream::parse(c.bytes, c.limits), FormatError);
        EXPECT_NO_THROW(TreeListStream::parse(c.bytes, c.justEnough));
    }
}

TEST(TreeListStream, YieldRunsAfterEachRowsTextsAndEachChild)
{
    int yields = 0;
    TreeList tree;
    TreeListStream::read(TreeListStream::write(threeRows()), tree, {[&] { ++yields; }, {}});
    // Six rows' texts, plus three child rows read.
    EXPECT_EQ(yields, 9);
}

TEST(TreeListStream, FilesAreReplacedWholeAndAMissingFileKeepsTheTree)
{
    const auto path = std::filesystem::temp_directory_path() / ("varnel-tree-" + std::to_string(::getpid()) + ".dat");
    TreeListStream::saveToFile(threeRows(), path);
    TreeList tree;
    TreeListStream::loadFromFile(tree, path);
    EXPECT_EQ(tree, threeRows());
    std::filesystem::remove(path);
    EXPECT_THROW(TreeListStream::loadFromFile(tree, path), std::runtime_error);
    EXPECT_EQ(tree, threeRows());
}
