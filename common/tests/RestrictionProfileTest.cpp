#include "common/RestrictionProfile.h"
#include "common/TreeListStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace varnel;

namespace {

RestrictionFlags::SectionListChecks checkedItem(int section, int item)
{
    RestrictionFlags::SectionListChecks checks{};
    checks[sectionListIndex(section, item)] = true;
    return checks;
}

TreeList consoleProfile()
{
    RestrictionProfile::Content content;
    content.lockAndBrowser = RestrictionProfile::LockAndBrowser{"Bitte nach vorne schauen", "110000001",
                                                                 "http://schule.example/"};
    content.clientIdent = "{0A1B2C3D-0000-1111-2222-333344445555}";
    RestrictionFlags flags = RestrictionFlags::allOff();
    flags.set(Restriction::ReplaceStartMenu, true);
    flags.set(Restriction::StartProgram, true);
    content.flags = flags;
    content.resetOnClose = true;
    content.restoreOnStart = false;
    content.delByStudent = true;
    content.menuPrograms = {"/usr/share/applications/a.desktop", "/usr/share/applications/b.desktop"};
    content.startProgram = "/usr/share/applications/b.desktop";
    return RestrictionProfile::build(content);
}

} // namespace

TEST(RestrictionFlagsTable, EveryPositionHasOneCheckListItemAndTheSpeedBarItemsOfItsList)
{
    std::set<int> listIndexes;
    std::vector<int> positionOfSpeedBarItem(SpeedBarItemCount, -1);
    for (std::size_t position = 0; position < RestrictionCount; ++position) {
        const RestrictionInfo& info = restrictionTable()[position];
        EXPECT_EQ(static_cast<std::size_t>(info.restriction), position);
        const int index = sectionListIndex(info.section, info.item);
        ASSERT_GE(index, 0) << info.caption;
        listIndexes.insert(index);
        if (info.speedBarItem >= 0)
            positionOfSpeedBarItem[info.speedBarItem] = int(position);
    }
    EXPECT_EQ(listIndexes.size(), SectionListItemCount);
    // The speed bar's items stand for these positions, in item order.
    EXPECT_EQ(positionOfSpeedBarItem,
              (std::vector<int>{0, 2, 1, 7, 8, 11, 12, 10, 6, 9, 3, 5, 14, 13, 4, 15, 17, 16, 18, 19}));
    EXPECT_EQ(sectionListIndex(0, 4), -1);
    EXPECT_EQ(sectionListIndex(3, 6), 21);
    EXPECT_EQ(restrictionInfo(Restriction::RightButton).clientSwitch, "noRButton");
}

TEST(RestrictionFlags, CheckListRoundTripsEveryPositionAlone)
{
    for (std::size_t position = 0; position < RestrictionCount; ++position) {
        RestrictionFlags flags = RestrictionFlags::allOff();
        flags.set(position, true);
        const auto checks = flags.sectionListChecks();
        EXPECT_EQ(std::count(checks.begin(), checks.end(), true), 1) << position;
        EXPECT_EQ(RestrictionFlags::fromSectionList(checks), flags) << position;
    }
}

TEST(RestrictionFlags, AltF4AloneIsPositionTwo)
{
    const RestrictionFlags flags = RestrictionFlags::fromSectionList(checkedItem(0, 1));
    EXPECT_EQ(flags.text(), "0010000000000000000000");
    EXPECT_TRUE(flags.isSet(Restriction::AltF4));
    EXPECT_FALSE(flags.isSet(Restriction::AltEsc));
    EXPECT_TRUE(flags.sectionListChecks()[sectionListIndex(0, 1)]);
}

TEST(RestrictionFlags, ShortTextsAndOddCharacters)
{
    // The check list ignores a text shorter than 22 characters altogether.
    const auto checks = RestrictionFlags("1111").sectionListChecks();
    EXPECT_EQ(std::count(checks.begin(), checks.end(), true), 0);
    // Everywhere else a position beyond the text, or not '1', is off.
    const RestrictionFlags one("1");
    EXPECT_TRUE(one.isSet(0));
    EXPECT_FALSE(one.isSet(1));
    EXPECT_FALSE(one.isSet(500));
    EXPECT_TRUE(one.speedBarChecks()[0]);
    EXPECT_FALSE(RestrictionFlags("x1").isSet(0));
    EXPECT_FALSE(RestrictionFlags::allOff().anySet());

    RestrictionFlags grown("1");
    grown.set(Restriction::Shutdown, true);
    EXPECT_EQ(grown.text(), "10000000000000001");
    grown.set(Restriction::Shutdown, false);
    EXPECT_EQ(grown.text(), "10000000000000000");
}

TEST(RestrictionFlags, SpeedBarWritesTwentyFiveCharactersAndNeverTheLastFive)
{
    RestrictionFlags::SpeedBarChecks all{};
    all.fill(true);
    const RestrictionFlags flags = RestrictionFlags::fromSpeedBar(all);
    EXPECT_EQ(flags.text(), "1111111111111111111100000");
    EXPECT_EQ(flags.speedBarChecks(), all);

    RestrictionFlags::SpeedBarChecks internetOnly{};
    internetOnly[19] = true;
    EXPECT_EQ(RestrictionFlags::fromSpeedBar(internetOnly).text(), "0000000000000000000100000");
}

TEST(BrowserFlags, OptionsAndOffText)
{
    EXPECT_EQ(BrowserFlags().text(), "00000000");
    EXPECT_FALSE(BrowserFlags().opensBrowser());
    BrowserFlags::Options options;
    options.linksActive = true;
    options.passStartAddress = true;
    const BrowserFlags flags = BrowserFlags::fromOptions(options);
    EXPECT_EQ(flags.text(), "100100001");
    EXPECT_TRUE(flags.opensBrowser());
    EXPECT_TRUE(flags.options().linksActive);
    EXPECT_FALSE(flags.options().closeAllowed);
    EXPECT_FALSE(BrowserFlags("1").isSet(BrowserSwitch::PassStartAddress));
}

TEST(RestrictionProfileBuild, ConsoleProfileRowsSurviveTheStream)
{
    const TreeList tree = TreeListStream::parse(TreeListStream::write(consoleProfile()));
    ASSERT_EQ(tree.rows.size(), 11u);
    EXPECT_EQ(tree.rows[0].values,
              (std::vector<std::string>{"Restrict", "Bitte nach vorne schauen", "110000001", "http://schule.example/"}));
    const std::vector<std::string> texts{"Client", "{0A1B2C3D-0000-1111-2222-333344445555}", "0000000000000011000000",
                                         "1", "0", "1", "1", "/usr/share/applications/a.desktop",
                                         "/usr/share/applications/b.desktop",
                                         "START,/usr/share/applications/b.desktop"};
    for (std::size_t row = 1; row < tree.rows.size(); ++row)
        EXPECT_EQ(tree.text(row), texts[row - 1]) << row;
}

TEST(RestrictionProfileBuild, SpeedBarProfileHasEightRowsAndABareCommand)
{
    RestrictionProfile::Content content;
    content.clientIdent = "{0A1B2C3D-0000-1111-2222-333344445555}";
    content.flags = RestrictionFlags::allOff(SpeedBarFlagsLength);
    const TreeList tree = RestrictionProfile::build(content);
    ASSERT_EQ(tree.rows.size(), 8u);
    EXPECT_EQ(tree.rows[0].values, std::vector<std::string>{"Restrict"});
    const RestrictionProfile profile(tree);
    EXPECT_EQ(profile.browserFlags().text(), "00000000");
    EXPECT_TRUE(profile.lockText().empty());
}

TEST(RestrictionProfileRead, ClientReadingOfACompleteProfile)
{
    const TreeList tree = consoleProfile();
    const RestrictionProfile profile(tree);
    EXPECT_EQ(profile.command(), "Restrict");
    EXPECT_FALSE(profile.isStartProfile());
    EXPECT_EQ(profile.lockText(), "Bitte nach vorne schauen");
    EXPECT_EQ(profile.browserFlags().text(), "110000001");
    EXPECT_EQ(profile.browserAddress(), "http://schule.example/");
    EXPECT_TRUE(profile.flags().isSet(Restriction::StartProgram));
    EXPECT_TRUE(profile.hasRestoreSwitches());
    EXPECT_TRUE(profile.autoReset());
    EXPECT_FALSE(profile.autoRestore());
    EXPECT_EQ(profile.menuPrograms(),
              (std::vector<std::string>{"/usr/share/applications/a.desktop", "/usr/share/applications/b.desktop"}));
    EXPECT_EQ(profile.startPrograms(), std::vector<std::string>{"/usr/share/applications/b.desktop"});
}

TEST(RestrictionProfileRead, FlagsFallBackToAllOff)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::string flags;
    };
    const Case cases[] = {
        {"empty tree", {}, "0000000000000000000000"},
        {"no flags row", {"Restrict", "Client"}, "0000000000000000000000"},
        {"empty flags", {"Restrict", "Client", "x", ""}, "0000000000000000000000"},
        {"NO PROFILE", {"NO PROFILE", "Client", "x", "1111"}, "0000000000000000000000"},
        {"one character", {"Restrict", "Client", "x", "1"}, "1"},
        {"speed bar", {"Restrict", "Client", "x", "0000000000000000000100000"}, "0000000000000000000100000"},
    };
    for (const Case& c : cases) {
        TreeList tree;
        for (const std::string& row : c.rows)
            tree.addRow(row);
        EXPECT_EQ(RestrictionProfile(tree).flags().text(), c.flags) << c.name;
    }
}

TEST(RestrictionProfileRead, RestoreSwitchesNeedMoreThanFourRows)
{
    TreeList tree;
    for (const char* row : {"Restrict", "Client", "x", "0", "1"})
        tree.addRow(row);
    EXPECT_TRUE(RestrictionProfile(tree).hasRestoreSwitches());
    EXPECT_TRUE(RestrictionProfile(tree).autoReset());
    EXPECT_FALSE(RestrictionProfile(tree).autoRestore()); // row 5 missing
    tree.rows.pop_back();
    EXPECT_FALSE(RestrictionProfile(tree).hasRestoreSwitches());
}

TEST(RestrictionProfileRead, ProgramRowsAndStartRows)
{
    TreeList tree;
    for (int row = 0; row < 8; ++row)
        tree.addRow("r");
    tree.addRow("START,  /opt/app/tool  ");
    tree.addRow("/home/schueler/Desktop/Rechner.desktop");
    tree.addRow("/srv/START,kein-start.desktop"); // only a row that begins with the word starts a program
    tree.addRow("START,");
    const RestrictionProfile profile(tree);
    EXPECT_EQ(profile.startPrograms(), (std::vector<std::string>{"/opt/app/tool", ""}));
    EXPECT_EQ(profile.menuPrograms(), (std::vector<std::string>{"/home/schueler/Desktop/Rechner.desktop",
                                                                "/srv/START,kein-start.desktop"}));
}

TEST(RestrictionProfileEdit, SetFlagsAndCommandInPlace)
{
    TreeList tree = consoleProfile();
    RestrictionFlags flags = RestrictionProfile(tree).flags();
    flags.set(Restriction::StartProgram, false);
    RestrictionProfile::setFlags(tree, flags);
    RestrictionProfile::setCommand(tree, "STARTDEFAULT");
    EXPECT_EQ(tree.text(3), "0000000000000010000000");
    EXPECT_TRUE(RestrictionProfile(tree).isStartProfile());
    EXPECT_EQ(tree.rows[0].values.size(), 4u);

    TreeList empty;
    RestrictionProfile::setFlags(empty, RestrictionFlags("01"));
    ASSERT_EQ(empty.rows.size(), 4u);
    EXPECT_EQ(empty.text(3), "01");
}
