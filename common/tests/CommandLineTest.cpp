#include "common/CommandLine.h"

#include <gtest/gtest.h>

using namespace varnel;
using Fields = std::vector<std::string>;

TEST(CommandLine, SplitFollowsTheReadingRules)
{
    const struct {
        const char* line;
        Fields fields;
    } cases[] = {
        {"PING", {"PING"}},
        {"LOGIN,\"PC 01, hinten\",{A},\"Raum 1\",\"max\"", {"LOGIN", "PC 01, hinten", "{A}", "Raum 1", "max"}},
        {"Register,{G},\"PC1\",\"Raum", {"Register", "{G}", "PC1", "Rau"}},
        {"a,\"say \"\"hi\"\"\",b", {"a", "say \"hi\"", "b"}},
        {"a b,c", {"a", "b", "c"}},
        {"  \t a ,  b  ", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a"}},
        {",a", {"", "a"}},
        {"\"x\"y,z", {"x", "y", "z"}},
        {"a\x01" "b", {"a", "b"}},
        {"\"\"", {""}},
        {"\"", {""}},
        {"", {}},
        {"LESSON,\"7a\",\"M\xfcller\",\"Eva\",{ID}\",\"PC1\"", {"LESSON", "7a", "M\xfcller", "Eva", "{ID}\"", "PC1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(CommandLine::split(c.line), c.fields);
    }
}

TEST(CommandLine, ANulByteEndsTheLine)
{
    EXPECT_EQ(CommandLine::split(std::string_view("a\0b,c", 5)), Fields{"a"});
}

TEST(CommandLine, WriterQuotesFreeTextSoEveryNameComesBackWhole)
{
    const std::vector<std::string> names = {"PC 01", "Raum \"Nord\"", "a,b", "\"", "", "trailing\"\""};
    for (const std::string& name : names) {
        const std::string line = CommandLineWriter("Register").bare("{G}").quoted(name).quoted("Raum").text();
        EXPECT_EQ(CommandLine::split(line), (Fields{"Register", "{G}", name, "Raum"})) << line;
    }
}

TEST(CommandLine, WriterKeepsTheBytesOfLinesWithoutQuotes)
{
    EXPECT_EQ(CommandLineWriter("LOGIN").quoted("PC1").bare("{G}").quoted("Raum 1").quoted("max").line(),
        "LOGIN,\"PC1\",{G},\"Raum 1\",\"max\"\r\n");
    EXPECT_EQ(CommandLineWriter("GiveScreen").bare(60).line(), "GiveScreen,60\r\n");
}

TEST(CommandLine, LessonLinesKeepTheStrayQuoteAfterTheIdent)
{
    const std::string line = CommandLineWriter("LESSON").quoted("7a").quoted("Muster").quoted("Eva").bareWithStrayQuote("{ID}").quoted("PC1").text();
    EXPECT_EQ(line, "LESSON,\"7a\",\"Muster\",\"Eva\",{ID}\",\"PC1\"");
    EXPECT_EQ(CommandLine::split(line)[4], "{ID}\"");
}

TEST(CommandLine, CommaTextQuotesOnlyWhatNeedsIt)
{
    EXPECT_EQ(CommandLine::commaText({"KEYBOARD", "abc", "a b", "x,y", "\"", "\t"}), "KEYBOARD,abc,\"a b\",\"x,y\",\"\"\"\",\"\t\"");
    const Fields fields = {"MOUSE", "CLICK", "100", "say \"hi\", bye"};
    EXPECT_EQ(CommandLine::split(CommandLine::commaText(fields)), fields);
}
