#pragma once
// How much of a document from another PC the programs take: the bounds of what a real document
// of its kind needs, checked before anything is expanded or parsed. A pupil PC's program tree
// holds a few thousand shortcuts of five values each and one small icon apiece; a process list a
// few hundred one-value rows; a lesson package two small trees and two documents. Every bound is
// far above that and far below what would hold the receiving program's memory: the texts of a
// tree cost about eight times their stream size in memory, an empty text 32 bytes.
#include "common/TKvStreams.h"
#include "common/TreeListStream.h"

#include <cstddef>

namespace varnel::limits {

inline constexpr std::size_t MiB = std::size_t(1) << 20;

// `ShortcutTree`, the entry "TREE" of a `ProgramTree`: rows as in the profile folders, five values each.
inline constexpr TreeListStream::Limits ShortcutTree{
    .maxRows = 50'000, .maxValuesPerRow = 16, .maxValues = 250'000, .maxDepth = 32};

// `ProgramTree`: the shortcut tree and one icon per image.
inline constexpr TKvStreams::Limits ProgramTree{
    .maxPayloadSize = 48 * MiB, .maxExpansion = 64, .expansionFloor = 4 * MiB, .maxEntries = 50'002};

// `RunningAppsList`: one top-level row per process, one value each.
inline constexpr TreeListStream::Limits RunningAppsList{
    .maxRows = 100'000, .maxValuesPerRow = 4, .maxValues = 100'000, .maxDepth = 1};

// `LessonPackage`: "TREE", "PRGTREE" and the two documents. The documents may expand well (old
// office files, pictures), yet at most to twice the largest package the master sends.
inline constexpr TKvStreams::Limits LessonPackage{
    .maxPayloadSize = 128 * MiB, .maxExpansion = 32, .expansionFloor = 16 * MiB, .maxEntries = 16};

// `LessonRecord` and `LessonProgramList`: flat lists of one or two values per row.
inline constexpr TreeListStream::Limits LessonTree{
    .maxRows = 100'000, .maxValuesPerRow = 16, .maxValues = 200'000, .maxDepth = 1};

} // namespace varnel::limits
