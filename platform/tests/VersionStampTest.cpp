#include "platform/VersionStamp.h"

#include "common/AtomicFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace varnel;

TEST(VersionStamp, FoundInAProgramsBytesWithoutRunningIt)
{
    const fs::path file = fs::temp_directory_path() / ("varnel-stamp-" + std::to_string(::getpid()));
    using namespace std::string_literals;
    const struct {
        std::string bytes;
        std::optional<std::string> version;
    } cases[] = {
        {"\x7f" "ELF..."s + VARNEL_VERSION_STAMP("1.2.3") + "\0more"s, "1.2.3"},
        // The bare marker of a program that looks for stamps is passed over.
        {"VarnelVersion=\0...VarnelVersion=2.0\0"s, "2.0"},
        {"VarnelVersion=1.0"s, std::nullopt},          // no NUL: not a stamp
        {"VarnelVersion=1.0x\0"s, std::nullopt},
        {"VarnelVersion=.1\0"s, std::nullopt},
        {"#!/bin/sh\necho agent\n"s, std::nullopt},
    };
    for (const auto& c : cases) {
        writeFileAtomically(file, c.bytes);
        EXPECT_EQ(readVersionStamp(file), c.version) << c.bytes;
    }
    fs::remove(file);
    EXPECT_EQ(readVersionStamp(file), std::nullopt);
}

TEST(VersionStamp, ComparesPartByPartAsNumbers)
{
    const struct {
        std::optional<std::string> a, b;
        int sign;
    } cases[] = {
        {"1.10", "1.9", 1}, {"1.0", "1", 0}, {"1.0", "1.0.1", -1}, {"2", "1.99.99", 1},
        {std::nullopt, "0.1", -1}, {"0", std::nullopt, 1}, {std::nullopt, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const int result = compareVersions(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a.value_or("-") << " vs " << c.b.value_or("-");
    }
}
