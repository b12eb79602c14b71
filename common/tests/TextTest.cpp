#include "common/Cp1252.h"
#include "common/Cp1252Collation.h"
#include "common/Ident.h"
#include "common/TimeStamp.h"
#include "common/PlainName.h"
#include "common/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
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

TEST(Cp1252Collation, SortsLikeAGermanDictionaryWithoutRegardToCase)
{
    std::vector<std::string> expected;
    for (const char* name : {"_Notiz", "0", "1", "\u00B9", "10", "2", "apfel", "\u00C4pfel", "Apfelbaum", "Birne", "Cafe",
                             "Caf\u00E9", "Mu\u00DFe", "Mutter", "\u0152uvre", "\u00D6l", "Olive", "Strasse", "Stra\u00DFe",
                             "Strassen", "Zebra", "\u00DEorn", "\u00B5-Wert"})
        expected.push_back(utf8ToCp1252(name));
    std::vector<std::string> names = expected;
    std::shuffle(names.begin(), names.end(), std::mt19937(1252));
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return compareCp1252Text(a, b) < 0; });
    EXPECT_EQ(names, expected);
    for (const auto& a : expected)
        for (const auto& b : expected)
            EXPECT_EQ(compareCp1252Text(a, b) < 0, compareCp1252Text(b, a) > 0) << a << " " << b;
}

TEST(Cp1252Collation, NamesAreEqualExactlyWhenTheyDifferInCaseOnly)
{
    const std::pair<const char*, const char*> equal[] = {
        {"TREE", "tree"}, {"\u00C4RGER", "\u00E4rger"}, {"\u0152UVRE", "\u0153uvre"}, {"\u0178", "\u00FF"}, {"\u00DE", "\u00FE"}};
    for (const auto& [a, b] : equal)
        EXPECT_EQ(compareCp1252Text(utf8ToCp1252(a), utf8ToCp1252(b)), 0) << a;
    const std::pair<const char*, const char*> different[] = {
        {"Apfel", "\u00C4pfel"}, {"Strasse", "Stra\u00DFe"}, {"ae", "\u00E6"}, {"1", "\u00B9"}, {"a", "a "}, {"", "a"}};
    for (const auto& [a, b] : different)
        EXPECT_LT(compareCp1252Text(utf8ToCp1252(a), utf8ToCp1252(b)), 0) << a;
    // Every byte: only upper and lower case of one letter are equal.
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 256; ++y)
            EXPECT_EQ(compareCp1252Text(std::string(1, char(x)), std::string(1, char(y))) == 0,
                      foldCp1252Case(static_cast<unsigned char>(x)) == foldCp1252Case(static_cast<unsigned char>(y)))
                << x << " " << y;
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

TEST(PlainName, NamesFromOutsideStayOneLevelBelowTheirFolder)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Mathematik", "Mathematik"},
        {"17.12.2026 - 7a - Raum 1", "17.12.2026 - 7a - Raum 1"},
        {"Übung: \"Brüche\" ?*", "Übung: \"Brüche\" ?*"},
        {"../../..", ".._.._.."},
        {"a/b\\c", "a_b_c"},
        {"Zeile\r\nzwei\t\x7F", "Zeile__zwei__"},
        {"", "_"},
        {".", "_"},
        {"..", "_"},
        {"...", "..."},
    };
    for (const auto& [name, plain] : cases) {
        EXPECT_EQ(plainName(name), plain) << name;
        EXPECT_TRUE(isPlainName(plainName(name))) << name;
        EXPECT_EQ(isPlainName(name), name == plain) << name;
    }
    // Too long for a file name: cut at a character boundary.
    const std::string umlauts = [] {
        std::string text;
        for (int i = 0; i < 200; ++i)
            text += "ä";
        return text;
    }();
    EXPECT_FALSE(isPlainName(umlauts));
    EXPECT_EQ(plainName(umlauts), umlauts.substr(0, 254));
    EXPECT_EQ(plainName(std::string(300, 'x')), std::string(255, 'x'));
}
