#pragma once
// The tree-list stream: the one byte format of tree documents, shared by every program.
// The writer produces the marked form (first word -1, 32-bit text lengths); the reader also
// accepts the old form (first word >= 0 is the root count, text lengths are single bytes).
#include "common/TreeList.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

namespace varnel {

// What one read takes at most. Each bound is checked against the counts a row announces,
// before anything is allocated for them: a stream of a few bytes per value could otherwise
// make millions of empty texts (each several times its stream size in memory). Documents
// from outside pass the bounds of what a real document of their kind needs
// (common/DocumentLimits.h).
struct TreeListLimits {
    static constexpr int MaxDepth = 64;
    static constexpr std::size_t Unbounded = std::numeric_limits<std::size_t>::max();
    std::size_t maxRows = Unbounded;         // rows in all, at every depth
    std::size_t maxValuesPerRow = Unbounded; // texts of one row
    std::size_t maxValues = Unbounded;       // texts in all
    int maxDepth = MaxDepth;                 // 1: top-level rows only
};

struct TreeListReadOptions {
    // Called after the texts of each row and after each child row, so a program can keep its
    // event loop responsive during long loads. Off by default.
    std::function<void()> yield;
    TreeListLimits limits;
};

class TreeListStream {
public:
    static constexpr std::int32_t WrittenHeaderSize = 24;
    static constexpr std::int32_t MaxHeaderSize = 1024;

    static constexpr int MaxDepth = TreeListLimits::MaxDepth;
    using Limits = TreeListLimits;
    using ReadOptions = TreeListReadOptions;

    static std::string write(const TreeList& tree);
    static void writeTo(const TreeList& tree, std::string& out);

    // Clears `tree` and reads the stream at the start of `bytes` into it; returns the number of
    // bytes the stream took. On malformed or cut input throws FormatError and leaves the rows read
    // so far in `tree`.
    static std::size_t read(std::string_view bytes, TreeList& tree, const ReadOptions& options = {});
    // Reads a whole stream into a new tree; throws FormatError on malformed input and on input
    // past `limits`.
    static TreeList parse(std::string_view bytes, const Limits& limits = {});

    // Writes the stream to a temporary file and renames it over `path`; throws std::runtime_error.
    static void saveToFile(const TreeList& tree, const std::filesystem::path& path);
    // Reads `path` into `tree`. A file that cannot be opened throws before any row is removed.
    static void loadFromFile(TreeList& tree, const std::filesystem::path& path, const ReadOptions& options = {});
};

} // namespace varnel
