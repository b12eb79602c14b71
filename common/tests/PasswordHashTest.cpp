#include "common/PasswordHash.h"

#include <gtest/gtest.h>

using namespace varnel;

namespace {
constexpr int FastIterations = 1000; // the scheme is the same at any count; tests stay quick
}

TEST(PasswordHash, TheRightPasswordMatchesAndOthersDoNot)
{
    const std::string stored = hashPassword("GEHEIM", FastIterations);
    EXPECT_TRUE(verifyPassword("GEHEIM", stored));
    for (const char* other : {"geheim", "GEHEIM ", "", "GEHEI", "GEHEIMX"})
        EXPECT_FALSE(verifyPassword(other, stored)) << other;
}

TEST(PasswordHash, SaltMakesEveryHashDifferentAndCountIsKept)
{
    const std::string a = hashPassword("X", FastIterations);
    const std::string b = hashPassword("X", FastIterations);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind("PBKDF2-SHA256$1000$", 0), 0u);
    EXPECT_EQ(hashPassword("X").rfind("PBKDF2-SHA256$210000$", 0), 0u);
}

TEST(PasswordHash, KnownVectorOfPbkdf2HmacSha256)
{
    // RFC 7914 section 11: P = "passwd", S = "salt", c = 1.
    const std::string stored = "PBKDF2-SHA256$1$73616c74$55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc";
    EXPECT_TRUE(verifyPassword("passwd", stored));
}

TEST(PasswordHash, DamagedOrForeignStoredFormsNeverMatch)
{
    const std::string good = hashPassword("A", FastIterations);
    const std::string cases[] = {
        "",
        "A",                                                  // clear text
        good.substr(0, good.size() - 2),                       // short hash
        "PBKDF2-SHA1" + good.substr(13),                       // other scheme
        "PBKDF2-SHA256$0$00$" + std::string(64, '0'),          // no iterations
        "PBKDF2-SHA256$99999999$00$" + std::string(64, '0'),   // absurd count
        "PBKDF2-SHA256$10$zz$" + std::string(64, '0'),         // bad hex
        good + "$extra",
    };
    for (const std::string& stored : cases) {
        EXPECT_FALSE(verifyPassword("A", stored)) << stored;
        EXPECT_FALSE(isPasswordHash(stored)) << stored;
    }
    EXPECT_TRUE(isPasswordHash(good));
}
