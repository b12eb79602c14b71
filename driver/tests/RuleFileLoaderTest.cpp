#include "common/PktWardenControl.h"
#include "common/Utf16.h"
#include "driver/core/PolicyStore.h"
#include "driver/core/RuleFileLoader.h"
#include "driver/tests/TestKernel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace varnel::pktwarden;
using varnel::pktwarden::test::TestKernel;

namespace {

struct Loaded {
    std::uint32_t status;
    std::vector<std::uint32_t> lines[4]; // line numbers per list: IP, TCP, UDP, ICMP
};

class RuleFileLoaderTest : public testing::Test {
protected:
    Loaded load(const std::string& content, const std::string& path = "/rules/test.rules")
    {
        kernel.addFile(path, content);
        return loadPath(path);
    }

    Loaded loadPath(const std::string& path)
    {
        PolicyStore store(kernel);
        store.create();
        std::uint32_t status = 0;
        FWRuleSet* ruleSet = store.registerRuleSet(status);
        Loaded loaded{};
        loaded.status = RuleFileLoader(kernel, store).load(ruleSet, varnel::utf8ToUtf16(path)->c_str());
        for (int list = 0; list < 4; ++list) {
            for (const FWRule* rule = ruleSet->lists[list].first; rule; rule = rule->next)
                loaded.lines[list].push_back(rule->line);
        }
        return loaded;
    }

    TestKernel kernel;
};

TEST_F(RuleFileLoaderTest, CommentsAndEmptyLinesGiveAnEmptyRuleSet)
{
    const auto loaded = load("# only comments\n\n#DROP TCP OUT FROM ANY TO ANY\r\n\r\n");
    EXPECT_EQ(loaded.status, STATUS_SUCCESS);
    for (const auto& list : loaded.lines)
        EXPECT_TRUE(list.empty());
    EXPECT_FALSE(kernel.printedContaining("Error in line"));
}

TEST_F(RuleFileLoaderTest, LfAndCrLfLinesGiveTheSameRules)
{
    const std::string rules[] = {"DROP TCP OUT FROM ANY TO ANY:80", "PASS UDP IN FROM ANY TO ANY", "DROP ICMP BOTH FROM ANY TO ANY TYPE 8"};
    std::string lf, crlf;
    for (const auto& rule : rules) {
        lf += rule + "\n";
        crlf += rule + "\r\n";
    }
    const auto a = load(lf, "/a");
    const auto b = load(crlf, "/b");
    for (int list = 0; list < 4; ++list)
        EXPECT_EQ(a.lines[list], b.lines[list]);
    EXPECT_EQ(a.lines[1], std::vector<std::uint32_t>{1});
    EXPECT_EQ(a.lines[2], std::vector<std::uint32_t>{2});
    EXPECT_EQ(a.lines[3], std::vector<std::uint32_t>{3});
}

TEST_F(RuleFileLoaderTest, ErrorLinesAreLeftOutAndCountedWithSkippedLines)
{
    const auto loaded = load("# one\n#two\n DROP TCP OUT FROM ANY TO ANY\n #not a comment\nDROP TCP OUT FROM ANY TO ANY:443");
    EXPECT_EQ(loaded.status, STATUS_SUCCESS);
    EXPECT_TRUE(kernel.printed("LoadRuleSetFromFile - Error in line 3."));
    EXPECT_TRUE(kernel.printed("LoadRuleSetFromFile - Error in line 4."));
    EXPECT_EQ(loaded.lines[1], std::vector<std::uint32_t>{5});
}

TEST_F(RuleFileLoaderTest, OnlyTheFirstBytesAreReadAndACutLineIsAnError)
{
    // The limit falls 30 bytes into a line: "DROP TCP OUT FROM ANY TO ANY:8080" cut there would
    // load port 8.
    const std::size_t cutLineStart = RuleFileReadLimit - 30;
    const std::string rule = "DROP TCP OUT FROM ANY TO ANY:80\n";
    std::string content;
    while (content.size() + rule.size() + 2 <= cutLineStart)
        content += rule;
    const std::size_t wholeLines = content.size() / rule.size();
    content += std::string(cutLineStart - content.size() - 1, '#') + "\n";
    content += "DROP TCP OUT FROM ANY TO ANY:8080\n";
    content += "DROP TCP OUT FROM ANY TO ANY:9090\n"; // wholly behind the limit
    const std::size_t cutLine = wholeLines + 2;

    const auto loaded = load(content);
    EXPECT_EQ(loaded.status, STATUS_SUCCESS);
    EXPECT_EQ(loaded.lines[1].size(), wholeLines);
    EXPECT_TRUE(kernel.printed("LoadRuleSetFromFile - Error in line " + std::to_string(cutLine) + "."));
    EXPECT_FALSE(kernel.printedContaining("Error in line " + std::to_string(cutLine + 1)));
}

TEST_F(RuleFileLoaderTest, ANulByteEndsTheText)
{
    const auto loaded = load(std::string("DROP TCP OUT FROM ANY TO ANY:80\nDROP TCP OUT FROM ANY TO ANY:81\0DROP", 68) + "\n");
    EXPECT_EQ(loaded.lines[1], (std::vector<std::uint32_t>{1, 2}));
    EXPECT_FALSE(kernel.printedContaining("Error in line"));
}

TEST_F(RuleFileLoaderTest, AMissingFileFailsAndFreesItsBuffer)
{
    const auto loaded = loadPath("/no/such/file");
    EXPECT_NE(loaded.status, STATUS_SUCCESS);
    EXPECT_TRUE(kernel.printed("LoadRuleSetFromFile - Can't open file."));
    EXPECT_EQ(kernel.liveBlocks(), 0u);
}

TEST_F(RuleFileLoaderTest, WithoutPagedPoolNothingIsRead)
{
    kernel.failAllocation = [](PoolType type, std::size_t) { return type == PoolType::Paged; };
    const auto loaded = load("DROP TCP OUT FROM ANY TO ANY:80\n");
    EXPECT_EQ(loaded.status, STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_TRUE(kernel.printed("LoadRuleSetFromFile - Can't allocate memory from Paged Pool."));
}

TEST_F(RuleFileLoaderTest, AFailedInsertionLeavesTheRuleOutAndGoesOn)
{
    int rules = 0;
    kernel.failAllocation = [&rules](PoolType type, std::size_t bytes) {
        return type == PoolType::NonPaged && bytes == sizeof(FWRule) && ++rules == 1;
    };
    const auto loaded = load("DROP TCP OUT FROM ANY TO ANY:80\nDROP TCP OUT FROM ANY TO ANY:81\n");
    EXPECT_TRUE(kernel.printed("LoadRuleSetFromFile - Can't insert rule."));
    EXPECT_EQ(loaded.lines[1], std::vector<std::uint32_t>{2});
}

} // namespace
