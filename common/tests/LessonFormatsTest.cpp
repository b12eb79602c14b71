// The lesson formats: the two flag texts built from and set into their dialogs' lists, and the
// record, program list and package as the agent reads them back.
#include "common/ECorruptFile.h"
#include "common/FormatError.h"
#include "common/LessonFlags.h"
#include "common/LessonPackage.h"
#include "common/TKvStreams.h"
#include "common/TreeListStream.h"

#include <gtest/gtest.h>

using namespace varnel;

namespace {

std::vector<bool> checkedOnly(std::initializer_list<std::size_t> positions, std::size_t count = 22)
{
    std::vector<bool> checks(count, false);
    for (std::size_t p : positions)
        checks[p] = true;
    return checks;
}

std::vector<LessonBrowserFlags::Component> optionBoxes(std::initializer_list<int> checkedTags)
{
    std::vector<LessonBrowserFlags::Component> boxes;
    for (int tag = 21; tag <= 27; ++tag)
        boxes.push_back({tag, true, std::find(checkedTags.begin(), checkedTags.end(), tag) != checkedTags.end()});
    return boxes;
}

} // namespace

TEST(LessonRestrictionFlags, OnlyAltF4GivesPositionOneAloneWhichIsPositionTwoOfTheConsole)
{
    const std::string text = LessonRestrictionFlags::build(checkedOnly({1}));
    EXPECT_EQ(text, "0100000000000000000000");
    EXPECT_EQ(LessonRestrictionFlags::items()[1].caption, "Alt-F4");
    EXPECT_EQ(static_cast<int>(LessonRestrictionFlags::items()[1].restriction), 2);
    EXPECT_EQ(LessonRestrictionFlags::build({}), "");
}

TEST(LessonRestrictionFlags, EveryRestrictionAppearsOnceInTheList)
{
    std::vector<bool> seen(RestrictionCount, false);
    for (const auto& item : LessonRestrictionFlags::items()) {
        const auto position = static_cast<std::size_t>(item.restriction);
        EXPECT_FALSE(seen[position]) << item.caption;
        seen[position] = true;
    }
}

TEST(LessonRestrictionFlags, SettingFromShortAndLongTexts)
{
    struct Case {
        std::string text;
        std::vector<bool> before, after;
    };
    const std::vector<Case> cases{
        {"0100000000000000000000", checkedOnly({0, 5}), checkedOnly({1})},
        // A short text sets its positions; the items beyond it keep their state.
        {"1", checkedOnly({3, 21}), checkedOnly({0, 3, 21})},
        {"", checkedOnly({4}), checkedOnly({4})},
        // Characters beyond the list are ignored; anything but '1' unchecks.
        {"x01" + std::string(40, '1'), checkedOnly({0}), checkedOnly({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                                             16, 17, 18, 19, 20, 21})},
    };
    for (const Case& c : cases) {
        std::vector<bool> checks = c.before;
        LessonRestrictionFlags::apply(c.text, checks);
        EXPECT_EQ(checks, c.after) << c.text;
    }
    EXPECT_TRUE(LessonRestrictionFlags::isSet("01", 1));
    EXPECT_FALSE(LessonRestrictionFlags::isSet("01", 7));
}

TEST(LessonBrowserFlags, LinksAndCloseGiveTenCharactersWithPositionsTwoAndSix)
{
    const std::string text = LessonBrowserFlags::build(optionBoxes({23, 27}));
    EXPECT_EQ(text, "0010001000");
    EXPECT_EQ(LessonBrowserFlags::captions()[2], "Links aktiv");
    EXPECT_EQ(LessonBrowserFlags::browserSwitch(2), BrowserSwitch::LinksActive);
    EXPECT_EQ(LessonBrowserFlags::browserSwitch(6), BrowserSwitch::CloseAllowed);
}

TEST(LessonBrowserFlags, OnlyCheckedOptionBoxesInsideTheTextCount)
{
    std::vector<LessonBrowserFlags::Component> components = optionBoxes({21});
    components.push_back({22, false, true}); // a checked box that is no option box
    components.push_back({5, true, true});   // a tag below 20
    components.push_back({20, true, true});  // tag 20 has no position
    components.push_back({31, true, true});  // beyond the text
    components.push_back({30, true, true});  // position 9
    EXPECT_EQ(LessonBrowserFlags::build(components), "1000000001");
    EXPECT_EQ(LessonBrowserFlags::build({}), "0000000000");
}

TEST(LessonBrowserFlags, BoxStatesTreatMissingCharactersAsOff)
{
    const std::vector<std::pair<std::string, std::array<bool, 10>>> cases{
        {"0010001000", {false, false, true, false, false, false, true, false, false, false}},
        {"11", {true, true, false, false, false, false, false, false, false, false}},
        {"", {}},
        {"1111111111111", {true, true, true, true, true, true, true, true, true, true}},
    };
    for (const auto& [text, states] : cases)
        EXPECT_EQ(LessonBrowserFlags::boxStates(text), states) << text;
}

TEST(LessonRecord, ThirtySixRowsRoundTripThroughTheTreeListStream)
{
    LessonRecord record;
    for (std::size_t i = 0; i < LessonRecord::RowCount; ++i)
        record.rows[i] = "row " + std::to_string(i);
    record.setText(LessonRecord::AutoStop, std::string(LessonRecord::flagText(true)));
    const TreeList tree = TreeListStream::parse(TreeListStream::write(record.toTree()));
    ASSERT_EQ(tree.rows.size(), 36u);
    for (const TreeNode& row : tree.rows) {
        EXPECT_EQ(row.values.size(), 1u);
        EXPECT_TRUE(row.children.empty());
    }
    const LessonRecord back = LessonRecord::fromTree(tree);
    EXPECT_EQ(back, record);
    EXPECT_TRUE(back.flag(LessonRecord::AutoStop));
    EXPECT_FALSE(back.flag(LessonRecord::IsBrowser));
    EXPECT_EQ(LessonRecord::columnNames().front(), "LES_IDENT");
    EXPECT_EQ(LessonRecord::columnNames()[LessonRecord::IndexLesson - LessonRecord::FirstColumnRow], "LES_INDEX_LESSON");

    TreeList shortTree = record.toTree();
    shortTree.rows.pop_back();
    EXPECT_THROW(LessonRecord::fromTree(shortTree), FormatError);
}

TEST(LessonPackage, EntriesArePresentOnlyForTheDocumentsThatExist)
{
    LessonPackage package;
    package.record.setText(LessonRecord::DistributionIdent, "{D}");
    package.programs.programs = {{"Editor", "C:\\EDIT.EXE"}, {"Rechner", "C:\\CALC.EXE"}};

    TKvStreams container;
    container.LoadFromStream(package.save());
    EXPECT_EQ(container.Names(), (std::vector<std::string>{"PRGTREE", "TREE"}));
    EXPECT_EQ(LessonPackage::load(package.save()).programs, package.programs);

    package.worksheet = std::string("\0blatt", 6);
    container.LoadFromStream(package.save());
    EXPECT_EQ(container.Names(), (std::vector<std::string>{"PRGTREE", "Template", "TREE"}));
    const LessonPackage back = LessonPackage::load(package.save());
    EXPECT_EQ(back.record, package.record);
    EXPECT_EQ(back.worksheet, package.worksheet);
    EXPECT_FALSE(back.instruction);

    // No programs: "PRGTREE" holds a stream with no rows.
    package.programs.programs.clear();
    std::string programs;
    container.LoadFromStream(package.save());
    container.GetStream("PRGTREE", programs);
    EXPECT_TRUE(TreeListStream::parse(programs).rows.empty());
}

TEST(LessonPackage, BrokenPackagesAreRefused)
{
    EXPECT_THROW(LessonPackage::load("garbage"), ECorruptFile);
    TKvStreams container;
    container.AddStream("TREE", TreeListStream::write(LessonRecord().toTree()));
    std::string bytes;
    container.SaveToStream(bytes);
    EXPECT_THROW(LessonPackage::load(bytes), FormatError);
}

TEST(LessonPackage, PackagesPastTheBoundsOfARealOneAreRefused)
{
    // A program list of one row of 100,000 empty values: 400 KB of tree in a package of a few KiB.
    TKvStreams wide;
    wide.AddStream("TREE", TreeListStream::write(LessonRecord().toTree()));
    TreeList programs;
    programs.addRow().values.resize(100'000);
    wide.AddStream("PRGTREE", TreeListStream::write(programs));
    // A worksheet of 20 MiB of zeros in a package of a few KiB.
    TKvStreams bomb;
    bomb.AddStream("TREE", TreeListStream::write(LessonRecord().toTree()));
    bomb.AddStream("PRGTREE", TreeListStream::write(TreeList()));
    bomb.AddStream("Template", std::string(20 << 20, '\0'));
    for (const TKvStreams* package : {&wide, &bomb}) {
        std::string bytes;
        package->SaveToStream(bytes);
        EXPECT_LT(bytes.size(), std::size_t(64) << 10);
        EXPECT_THROW(LessonPackage::load(bytes), FormatError);
    }
}
