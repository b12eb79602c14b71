#include "common/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace varnel;
namespace fs = std::filesystem;

TEST(AtomicFile, TemporariesCarryANameOfTheirOwn)
{
    EXPECT_TRUE(isTemporaryFileName("Bruchrechnen.doc.~part-aB3xY9"));
    for (const char* name : {"Bruchrechnen.doc", "bericht.backup", "x.~part-abc", "x.~part-abc12!", ".~part-"})
        EXPECT_FALSE(isTemporaryFileName(name)) << name;
}

TEST(AtomicFile, LeftoverTemporariesAreClearedWithoutFollowingLinks)
{
    const fs::path root = fs::temp_directory_path() / ("varnel-leftovers-" + std::to_string(::getpid()));
    const fs::path outside = root / "outside";
    const fs::path lessons = root / "data" / "Lesson" / "Mathe" / "{ID}";
    fs::create_directories(lessons);
    fs::create_directories(outside);
    const auto touch = [](const fs::path& path) { std::ofstream(path) << "x"; };
    // A crash while a document was written: its temporary, beside the finished documents.
    touch(lessons / "Aufgabe.doc");
    touch(lessons / "Aufgabe.doc.~part-Q1w2E3");
    touch(root / "data" / "restrict.dat.~part-000000");
    touch(root / "data" / "restrict.dat");
    touch(outside / "fremd.~part-abcdef");
    fs::create_directory_symlink(outside, lessons / "link");

    EXPECT_EQ(removeLeftoverTemporaries(root / "data", false), 1u);
    EXPECT_TRUE(fs::exists(lessons / "Aufgabe.doc.~part-Q1w2E3")); // not asked for the subfolders
    EXPECT_EQ(removeLeftoverTemporaries(root / "data" / "Lesson", true), 1u);
    EXPECT_FALSE(fs::exists(lessons / "Aufgabe.doc.~part-Q1w2E3"));
    EXPECT_TRUE(fs::exists(lessons / "Aufgabe.doc"));
    EXPECT_TRUE(fs::exists(root / "data" / "restrict.dat"));
    EXPECT_TRUE(fs::exists(outside / "fremd.~part-abcdef")); // behind a link
    EXPECT_EQ(removeLeftoverTemporaries(lessons / "link", true), 0u);
    EXPECT_EQ(removeLeftoverTemporaries(root / "missing", true), 0u);

    // What writeFileAtomically leaves while it writes is such a temporary.
    writeFileAtomically(root / "data" / "neu.txt", "fertig");
    EXPECT_EQ(removeLeftoverTemporaries(root / "data", false), 0u);
    fs::remove_all(root);
}
