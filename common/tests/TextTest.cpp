#include "common/Cp1252.h"
#include "common/Ident.h"
#include "common/TimeStamp.h"
#include "common/Utf8.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace varnel;

TEST(Cp1252, GermanTextAndTheHighControlsRoundTrip)
{
    EXPECT_EQ(cp1252ToUtf8("Schlie\xDF" "en \xC4nderungen \x80 \x84x\x93"), "Schließen Änderungen € „x“");
    EXPECT_EQ(utf8ToCp1252("Schließen Änderungen € „x“"), "Schlie\xDF" "en \xC4nderungen \x80 \x84x\x93");
    std::string every;
    for (int byte = 0; byte < 256; ++byte)
        every += static_cast<char>(byte);
    EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(every)), every);
}

TEST(Cp1252, UnmappableAndMalformedTextBecomesQuestionMarks)
{
    EXPECT_EQ(utf8ToCp1252("a\u4E2Db"), "a?b");
    EXPECT_EQ(utf8ToCp1252("a\xC3"), "a?");
    EXPECT_EQ(utf8ToCp1252("a\xFF\x80z"), "a??z");
}

TEST(Ident, NewIdentsAreBracedUpperCaseGuidsAndUnique)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string ident = newIdent();
        EXPECT_TRUE(isIdent(ident)) << ident;
        seen.insert(ident);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Ident, RecognisesOnlyTheBracedUpperCaseForm)
{
    EXPECT_TRUE(isIdent("{0123ABCD-4567-89EF-0123-456789ABCDEF}"));
    for (const char* text : {"0123ABCD-4567-89EF-0123-456789ABCDEF", "{0123abcd-4567-89EF-0123-456789ABCDEF}",
             "{0123ABCD-4567-89EF-0123-456789ABCDE}", "{0123ABCD+4567-89EF-0123-456789ABCDEF}", ""})
        EXPECT_FALSE(isIdent(text)) << text;
}

TEST(TimeStamp, HasTheSystemsLayout)
{
    EXPECT_TRUE(std::regex_match(timeStamp(), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
    EXPECT_TRUE(std::regex_match(dateStamp(), std::regex(R"(\d{4}-\d{2}-\d{2})")));
    EXPECT_EQ(timeStamp().substr(0, 10), dateStamp());
}

TEST(Utf8, DecodesStrictlyAndEncodesEveryPlane)
{
    for (const char32_t cp : {U'a', U'ß', U'€', U'\U0001F600'}) {
        std::string text;
        appendUtf8(text, cp);
        std::size_t pos = 0;
        EXPECT_EQ(decodeUtf8(text, pos), cp);
        EXPECT_EQ(pos, text.size());
    }
    for (const char* malformed : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80", "\xFF"}) {
        std::size_t pos = 0;
        EXPECT_EQ(decodeUtf8(malformed, pos), std::nullopt) << malformed;
        EXPECT_EQ(pos, 1u);
    }
}
