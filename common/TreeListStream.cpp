#include "common/TreeListStream.h"

#include "common/AtomicFile.h"
#include "common/ByteOrder.h"
#include "common/FormatError.h"

#include <algorithm>

namespace varnel {

namespace {

// The smallest a stored row can be: its header size word and a 24-byte header.
constexpr std::size_t MinRowBytes = 4 + TreeListStream::WrittenHeaderSize;

void writeNode(const TreeNode& node, std::string& out)
{
    appendLittleEndian32(out, TreeListStream::WrittenHeaderSize);
    appendLittleEndian32(out, node.imageIndex);
    appendLittleEndian32(out, node.selectedIndex);
    appendLittleEndian32(out, node.stateIndex);
    appendLittleEndian32(out, static_cast<std::int32_t>(node.nodeData));
    appendLittleEndian32(out, static_cast<std::int32_t>(node.children.size()));
    appendLittleEndian32(out, static_cast<std::int32_t>(node.values.size()));
    for (const std::string& text : node.values) {
        appendLittleEndian32(out, static_cast<std::int32_t>(text.size()));
        out += text;
    }
    for (const TreeNode& child : node.children)
        writeNode(child, out);
}

class Reader {
public:
    Reader(std::string_view bytes, const TreeListStream::ReadOptions& options) : bytes_(bytes), options_(options) {}

    void readData(TreeList& tree)
    {
        const std::int32_t first = readInt32("layout mark");
        oldForm_ = first >= 0;
        const std::int32_t rootCount = oldForm_ ? first : readInt32("root count");
        if (rootCount > 0) {
            requireCountFits(rootCount, MinRowBytes, "root count");
            countRows(rootCount);
        }
        for (std::int32_t i = 0; i < rootCount; ++i)
            readNode(tree.rows.emplace_back(), 1);
    }

    std::size_t consumed() const { return position_; }

private:
    void readNode(TreeNode& node, int depth)
    {
        const int maxDepth = std::min(options_.limits.maxDepth, TreeListStream::MaxDepth);
        if (depth > maxDepth)
            fail("rows nested deeper than " + std::to_string(maxDepth));
        const std::int32_t headerSize = readInt32("header size");
        if (headerSize < TreeListStream::WrittenHeaderSize || headerSize > TreeListStream::MaxHeaderSize)
            fail("header size " + std::to_string(headerSize) + " out of range");
        const std::string_view header = take(static_cast<std::size_t>(headerSize), "row header");
        node.imageIndex = littleEndian32(header.substr(0, 4));
        node.selectedIndex = littleEndian32(header.substr(4, 4));
        node.stateIndex = littleEndian32(header.substr(8, 4));
        node.nodeData = static_cast<std::uint32_t>(littleEndian32(header.substr(12, 4)));
        const std::int32_t childCount = littleEndian32(header.substr(16, 4));
        const std::int32_t valueCount = littleEndian32(header.substr(20, 4));

        if (valueCount > 0) {
            requireCountFits(valueCount, oldForm_ ? 1 : 4, "value count");
            countValues(valueCount);
        }
        for (std::int32_t i = 0; i < valueCount; ++i)
            node.setValue(static_cast<std::size_t>(i), readText());
        yield();

        if (childCount > 0) {
            requireCountFits(childCount, MinRowBytes, "child count");
            countRows(childCount);
        }
        for (std::int32_t i = 0; i < childCount; ++i) {
            readNode(node.addChild(), depth + 1);
            yield();
        }
    }

    std::string readText()
    {
        std::int32_t length;
        if (oldForm_)
            length = static_cast<unsigned char>(take(1, "text length")[0]);
        else
            length = readInt32("text length");
        if (length < 0)
            fail("negative text length");
        return std::string(take(static_cast<std::size_t>(length), "text"));
    }

    std::int32_t readInt32(const char* what) { return littleEndian32(take(4, what)); }

    std::string_view take(std::size_t count, const char* what)
    {
        if (count > bytes_.size() - position_)
            fail(std::string("stream ends inside the ") + what);
        const std::string_view part = bytes_.substr(position_, count);
        position_ += count;
        return part;
    }

    // A count from the stream is plausible only when that many of the smallest items still fit.
    void requireCountFits(std::int32_t count, std::size_t minItemBytes, const char* what)
    {
        if (static_cast<std::size_t>(count) > (bytes_.size() - position_) / minItemBytes)
            fail(std::string(what) + " " + std::to_string(count) + " exceeds the stream");
    }

    void countRows(std::int32_t count)
    {
        rows_ += static_cast<std::size_t>(count);
        if (rows_ > options_.limits.maxRows)
            fail("more than " + std::to_string(options_.limits.maxRows) + " rows");
    }

    void countValues(std::int32_t count)
    {
        if (static_cast<std::size_t>(count) > options_.limits.maxValuesPerRow)
            fail("a row of " + std::to_string(count) + " values, more than " + std::to_string(options_.limits.maxValuesPerRow));
        values_ += static_cast<std::size_t>(count);
        if (values_ > options_.limits.maxValues)
            fail("more than " + std::to_string(options_.limits.maxValues) + " values");
    }

    void yield()
    {
        if (options_.yield)
            options_.yield();
    }

    [[noreturn]] void fail(const std::string& reason)
    {
        throw FormatError("Stream read error: " + reason + " (offset " + std::to_string(position_) + ")");
    }

    std::string_view bytes_;
    const TreeListStream::ReadOptions& options_;
    std::size_t position_ = 0;
    bool oldForm_ = false;
    std::size_t rows_ = 0;   // rows announced so far
    std::size_t values_ = 0; // values announced so far
};

} // namespace

std::string TreeListStream::write(const TreeList& tree)
{
    std::string out;
    writeTo(tree, out);
    return out;
}

void TreeListStream::writeTo(const TreeList& tree, std::string& out)
{
    appendLittleEndian32(out, -1);
    appendLittleEndian32(out, static_cast<std::int32_t>(tree.rows.size()));
    for (const TreeNode& row : tree.rows)
        writeNode(row, out);
}

std::size_t TreeListStream::read(std::string_view bytes, TreeList& tree, const ReadOptions& options)
{
    tree.clear();
    Reader reader(bytes, options);
    reader.readData(tree);
    return reader.consumed();
}

TreeList TreeListStream::parse(std::string_view bytes, const Limits& limits)
{
    TreeList tree;
    ReadOptions options;
    options.limits = limits;
    read(bytes, tree, options);
    return tree;
}

void TreeListStream::saveToFile(const TreeList& tree, const std::filesystem::path& path)
{
    writeFileAtomically(path, write(tree));
}

void TreeListStream::loadFromFile(TreeList& tree, const std::filesystem::path& path, const ReadOptions& options)
{
    const std::string bytes = readWholeFile(path);
    read(bytes, tree, options);
}

} // namespace varnel
