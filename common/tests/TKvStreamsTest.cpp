#include "common/AtomicFile.h"
#include "common/ECorruptFile.h"
#include "common/KvStreamRoutines.h"
#include "common/TKvStreams.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

using namespace varnel;
using namespace varnel::test;
using Bytes = std::string;

namespace {

Bytes bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

Bytes entry(const TKvStreams& container, const std::string& name)
{
    Bytes data;
    container.GetStream(name, data);
    return data;
}

Bytes saved(const TKvStreams& container)
{
    Bytes out;
    container.SaveToStream(out);
    return out;
}

TKvStreams lessonPackage()
{
    TKvStreams c;
    c.AddStream("TREE", bytesOf("row 1\r\nrow 2"));
    c.AddStream("PRGTREE", recordBytes(3000, 1));
    c.AddStream("INSTRUCTION", textBytes(20000, 2));
    c.AddStream("Template", randomBytes(5000, 3));
    return c;
}

void expectSameEntries(const TKvStreams& a, const TKvStreams& b)
{
    ASSERT_EQ(a.Names(), b.Names());
    for (const auto& name : a.Names())
        EXPECT_EQ(entry(a, name), entry(b, name)) << name;
}

} // namespace

TEST(TKvStreams, StartsCompressedAndPlain)
{
    TKvStreams c;
    EXPECT_TRUE(c.Compressed());
    EXPECT_FALSE(c.Encrypted());
    EXPECT_TRUE(c.Key().empty());
    EXPECT_EQ(c.Count(), 0u);
}

TEST(TKvStreams, EmptyContainerIsMarksAndACompressedEmptyPayload)
{
    const Bytes out = saved(TKvStreams());
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(out[0], 0x26);
    EXPECT_EQ(out[1], 0x20);
    Bytes payload;
    LhDecompress(Bytes(out.begin() + 2, out.end()), payload);
    EXPECT_EQ(payload, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));

    TKvStreams c = lessonPackage();
    c.LoadFromStream(out);
    EXPECT_EQ(c.Count(), 0u);
}

TEST(TKvStreams, PlainLayoutIsSignatureCountAndEntriesInNameOrder)
{
    TKvStreams c;
    c.SetCompressed(false);
    c.AddStream("b", bytesOf("xy"));
    c.AddStream("A", {});
    const Bytes expected{0x20, 0x20, 1, 2, 3, 4, 5, 6, 7, 8, 2, 0, 0, 0,
                         1, 0, 'A', 0, 0, 0, 0,
                         1, 0, 'b', 2, 0, 0, 0, 'x', 'y'};
    EXPECT_EQ(saved(c), expected);
}

TEST(TKvStreams, NamesAreOrderedAndUniqueWithoutRegardToCase)
{
    TKvStreams c;
    for (const char* name : {"2", "10", "1", "0"})
        c.AddStream(name, bytesOf(name));
    EXPECT_EQ(c.Names(), (std::vector<std::string>{"0", "1", "10", "2"}));

    c.AddStream("TREE", bytesOf("first"));
    c.AddStream("Tree", bytesOf("second"));
    c.AddStream("\xC4RGER", bytesOf("upper"));  // cp1252 capital A umlaut
    c.AddStream("\xE4rger", bytesOf("lower"));
    EXPECT_EQ(c.Count(), 6u);
    EXPECT_EQ(entry(c, "tree"), bytesOf("first"));
    EXPECT_EQ(entry(c, "\xE4RGER"), bytesOf("upper"));

    TKvStreams loaded;
    loaded.LoadFromStream(saved(c));
    expectSameEntries(loaded, c);
}

TEST(TKvStreams, NamesFollowTheGermanTextOrder)
{
    TKvStreams c;
    c.SetCompressed(false);
    for (const char* name : {"Birne", "Zebra", "\xC4pfel", "Apfel"})
        c.AddStream(name, bytesOf(name));
    EXPECT_EQ(c.Names(), (std::vector<std::string>{"Apfel", "\xC4pfel", "Birne", "Zebra"}));
    const Bytes out = saved(c);
    EXPECT_LT(out.find("\xC4pfel"), out.find("Birne"));
}

TEST(TKvStreams, ContainersInTheEarlierByteOrderStillLoad)
{
    // As earlier writers saved them: entries sorted by byte value, "Äpfel" after "Zebra".
    Bytes old{0x20, 0x20, 1, 2, 3, 4, 5, 6, 7, 8, 3, 0, 0, 0};
    for (const std::string name : {"Birne", "Zebra", "\xC4pfel"}) {
        old += Bytes{char(name.size()), 0};
        old += name;
        old += Bytes{1, 0, 0, 0, name[0]};
    }
    TKvStreams c;
    c.LoadFromStream(old);
    EXPECT_EQ(c.Names(), (std::vector<std::string>{"\xC4pfel", "Birne", "Zebra"}));
    EXPECT_EQ(entry(c, "\xE4PFEL"), Bytes{'\xC4'});
    EXPECT_EQ(entry(c, "zebra"), Bytes{'Z'});

    TKvStreams again;
    again.LoadFromStream(saved(c));
    expectSameEntries(again, c);
}

TEST(TKvStreams, GetStreamAppendsOrLeavesDestAlone)
{
    const TKvStreams c = lessonPackage();
    Bytes dest = bytesOf("head:");
    c.GetStream("tree", dest);
    EXPECT_EQ(dest, bytesOf("head:row 1\r\nrow 2"));
    c.GetStream("missing", dest);
    c.GetStream("", dest);
    EXPECT_EQ(dest, bytesOf("head:row 1\r\nrow 2"));
}

TEST(TKvStreams, RoundTripsInEveryForm)
{
    const TKvStreams original = lessonPackage();
    struct Form {
        bool compressed;
        bool encrypted;
        std::string key;
    };
    for (const Form& form : {Form{true, false, ""}, Form{false, false, ""}, Form{true, true, "geheim"},
                             Form{false, true, "geheim"}, Form{true, true, ""}}) {
        SCOPED_TRACE(std::to_string(form.compressed) + std::to_string(form.encrypted) + form.key);
        TKvStreams writer = lessonPackage();
        writer.SetCompressed(form.compressed);
        writer.SetEncrypted(form.encrypted);
        writer.SetKey(form.key);
        const Bytes out = saved(writer);
        EXPECT_EQ(out[0], form.compressed ? 0x26 : 0x20);
        EXPECT_EQ(out[1], form.encrypted && !form.key.empty() ? 0x2A : 0x20);

        TKvStreams reader;
        reader.SetOnAskForKey([&](TKvStreams&) { return form.key; });
        reader.LoadFromStream(out);
        expectSameEntries(reader, original);
        EXPECT_EQ(reader.Compressed(), form.compressed);
        EXPECT_EQ(reader.Encrypted(), form.encrypted && !form.key.empty());
        EXPECT_EQ(saved(reader), out) << "saving again writes the same form";
    }
}

TEST(TKvStreams, SavesAfterEarlierDataAndLoadsOnlyFromTheStart)
{
    const TKvStreams c = lessonPackage();
    Bytes stream = bytesOf("earlier");
    c.SaveToStream(stream);
    TKvStreams reader;
    EXPECT_THROW(reader.LoadFromStream(stream), ECorruptFile);
    reader.LoadFromStream(Bytes(stream.begin() + 7, stream.end()));
    expectSameEntries(reader, c);
}

TEST(TKvStreams, PlainContainerWithWrongSignatureIsCorrupt)
{
    TKvStreams c = lessonPackage();
    c.SetCompressed(false);
    Bytes out = saved(c);
    out[2] = 0x09;
    int corruptCalls = 0;
    TKvStreams reader = lessonPackage();
    reader.SetOnCorrupt([&](TKvStreams& sender) {
        EXPECT_EQ(&sender, &reader);
        ++corruptCalls;
    });
    try {
        reader.LoadFromStream(out);
        FAIL() << "loaded a container with a wrong signature";
    } catch (const ECorruptFile& e) {
        EXPECT_STREQ(e.what(), "File is corrupt.");
    }
    EXPECT_EQ(corruptCalls, 1);
    expectSameEntries(reader, lessonPackage());
}

TEST(TKvStreams, FailedLoadKeepsEntriesAndProperties)
{
    TKvStreams writer = lessonPackage();
    writer.SetEncrypted(true);
    writer.SetKey("richtig");
    const Bytes enciphered = saved(writer);
    writer.SetEncrypted(false);
    writer.SetCompressed(false);
    Bytes truncatedEntry = saved(writer);
    truncatedEntry.resize(truncatedEntry.size() - 10);

    const std::vector<std::pair<const char*, std::function<void(TKvStreams&)>>> cases = {
        {"wrong key", [&](TKvStreams& r) { r.SetOnAskForKey([](TKvStreams&) { return std::string("falsch"); }); r.LoadFromStream(enciphered); }},
        {"empty key", [&](TKvStreams& r) { r.LoadFromStream(enciphered); }},
        {"asking for the key fails", [&](TKvStreams& r) { r.SetOnAskForKey([](TKvStreams&) -> std::string { throw std::runtime_error("no"); }); r.LoadFromStream(enciphered); }},
        {"payload ends inside an entry", [&](TKvStreams& r) { r.LoadFromStream(truncatedEntry); }},
        {"one byte", [&](TKvStreams& r) { r.LoadFromStream(Bytes{0x26}); }},
        {"marks only", [&](TKvStreams& r) { r.LoadFromStream(Bytes{0x26, 0x20}); }},
    };
    for (const auto& [name, load] : cases) {
        SCOPED_TRACE(name);
        TKvStreams reader;
        reader.AddStream("OLD", bytesOf("kept"));
        reader.SetCompressed(false);
        reader.SetKey("old key");
        int corruptCalls = 0;
        reader.SetOnCorrupt([&](TKvStreams&) { ++corruptCalls; });
        EXPECT_THROW(load(reader), ECorruptFile);
        EXPECT_EQ(corruptCalls, 1);
        EXPECT_EQ(reader.Names(), std::vector<std::string>{"OLD"});
        EXPECT_EQ(entry(reader, "OLD"), bytesOf("kept"));
        EXPECT_FALSE(reader.Compressed());
        EXPECT_FALSE(reader.Encrypted());
        EXPECT_EQ(reader.Key(), "old key");
    }
}

TEST(TKvStreams, LoadTakesTheKeyThatWorked)
{
    TKvStreams writer = lessonPackage();
    writer.SetEncrypted(true);
    writer.SetKey("geheim");
    TKvStreams reader;
    reader.SetKey("geheim");
    reader.LoadFromStream(saved(writer));
    EXPECT_EQ(reader.Key(), "geheim");
    TKvStreams asking;
    asking.SetOnAskForKey([](TKvStreams&) { return std::string("geheim"); });
    asking.LoadFromStream(saved(writer));
    EXPECT_EQ(asking.Key(), "geheim");
    EXPECT_TRUE(asking.Encrypted());
}

TEST(TKvStreams, WeakKeyIsRefusedOnSavingAndReadOnLoading)
{
    TKvStreams writer = lessonPackage();
    writer.SetEncrypted(true);
    writer.SetKey(WeakKey);
    Bytes out = bytesOf("x");
    EXPECT_THROW(writer.SaveToStream(out), FormatError);
    EXPECT_EQ(out, bytesOf("x")) << "nothing is written";

    // Files written that way carry the cipher mark over an unenciphered body.
    writer.SetEncrypted(false);
    Bytes stored = saved(writer);
    stored[1] = 0x2A;
    TKvStreams reader;
    reader.SetKey(WeakKey);
    reader.LoadFromStream(stored);
    expectSameEntries(reader, writer);
    EXPECT_TRUE(reader.Encrypted());
}

TEST(TKvStreams, OverlongNameIsRefused)
{
    TKvStreams c;
    EXPECT_THROW(c.AddStream(std::string(65536, 'n'), bytesOf("data")), FormatError);
    c.AddStream(std::string(65535, 'n'), bytesOf("data"));
    TKvStreams loaded;
    loaded.LoadFromStream(saved(c));
    EXPECT_EQ(entry(loaded, std::string(65535, 'N')), bytesOf("data"));
}

TEST(TKvStreams, CountOfZeroOrLessReadsNoEntries)
{
    for (std::uint8_t top : {0x00, 0xFF}) {
        TKvStreams c;
        c.SetCompressed(false);
        c.AddStream("X", bytesOf("y"));
        Bytes out = saved(c);
        std::fill(out.begin() + 10, out.begin() + 14, top);  // count 0 or -1
        TKvStreams reader = lessonPackage();
        reader.LoadFromStream(out);
        EXPECT_EQ(reader.Count(), 0u);
    }
}

TEST(TKvStreams, SavesAndLoadsFiles)
{
    const auto dir = std::filesystem::temp_directory_path() / ("varnel-kv-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const TKvStreams original = lessonPackage();
    original.SaveToFile(dir / "send.txt");
    TKvStreams loaded;
    loaded.LoadFromFile(dir / "send.txt");
    expectSameEntries(loaded, original);
    EXPECT_THROW(loaded.LoadFromFile(dir / "missing.prg"), std::runtime_error);
    EXPECT_THROW(original.SaveToFile(dir / "no-such-folder" / "x.prg"), std::runtime_error);
    std::filesystem::remove_all(dir);
}

TEST(TKvStreams, FileEntriesAreReadAsTheContainerIsSaved)
{
    const auto dir = std::filesystem::temp_directory_path() / ("varnel-kv-files-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const Bytes document = textBytes(300000, 9);
    writeFileAtomically(dir / "Lesson_aufgabe.doc", document);

    for (const bool compressed : {true, false}) {
        for (const std::string key : {"", "geheim"}) {
            SCOPED_TRACE(std::to_string(compressed) + key);
            const auto prepared = [&](TKvStreams c) {
                c.SetCompressed(compressed);
                c.SetEncrypted(!key.empty());
                c.SetKey(key);
                return c;
            };
            TKvStreams inMemory = prepared(lessonPackage());
            inMemory.AddStream("Document", document);
            TKvStreams fromFile = prepared(lessonPackage());
            fromFile.AddFileStream("Document", dir / "Lesson_aufgabe.doc");
            expectSameEntries(fromFile, inMemory);
            EXPECT_EQ(saved(fromFile), saved(inMemory));
        }
    }

    // A file that changed its size since it was added fails the save and writes nothing.
    for (const Bytes& changed : {document.substr(0, 1000), document + "more"}) {
        TKvStreams c = lessonPackage();
        c.AddFileStream("Document", dir / "Lesson_aufgabe.doc");
        writeFileAtomically(dir / "Lesson_aufgabe.doc", changed);
        Bytes out = bytesOf("x");
        EXPECT_THROW(c.SaveToStream(out), FormatError);
        EXPECT_EQ(out, bytesOf("x"));
        writeFileAtomically(dir / "Lesson_aufgabe.doc", document);
    }
    TKvStreams c;
    EXPECT_THROW(c.AddFileStream("Document", dir / "missing.doc"), std::runtime_error);
    EXPECT_EQ(c.Count(), 0u);
    std::filesystem::remove_all(dir);
}

TEST(TKvStreams, ExpansionPastTheReadLimitsIsRefusedBeforeItIsExpanded)
{
    TKvStreams::Limits limits;
    limits.maxPayloadSize = 4 << 20;
    limits.maxExpansion = 64;
    limits.expansionFloor = 1 << 20;
    limits.maxEntries = 2;
    EXPECT_EQ(limits.payloadAllowedFor(100), std::size_t(1) << 20);          // the floor
    EXPECT_EQ(limits.payloadAllowedFor(30'000), std::size_t(1'920'000));     // the proportion
    EXPECT_EQ(limits.payloadAllowedFor(std::size_t(-1) / 2), std::size_t(4) << 20); // the total

    const auto container = [](std::initializer_list<std::pair<const char*, Bytes>> entries) {
        TKvStreams c;
        for (const auto& [name, data] : entries)
            c.AddStream(name, data);
        return saved(c);
    };
    const auto loads = [&](const Bytes& bytes) {
        TKvStreams reader;
        reader.SetReadLimits(limits);
        reader.AddStream("OLD", bytesOf("kept"));
        try {
            reader.LoadFromStream(bytes);
            return true;
        } catch (const ECorruptFile&) {
            EXPECT_EQ(reader.Names(), std::vector<std::string>{"OLD"});
            return false;
        }
    };
    // 3 MiB of zeros compress to a few KiB: far past 64 times that.
    const Bytes bomb = container({{"TREE", Bytes(3 << 20, '\0')}});
    ASSERT_LT(bomb.size(), std::size_t(64) << 10);
    EXPECT_FALSE(loads(bomb));
    EXPECT_TRUE(loads(container({{"TREE", Bytes(900 << 10, '\0')}})));   // below the floor
    EXPECT_TRUE(loads(container({{"TREE", randomBytes(2 << 20, 7)}})));  // real data, barely compressed
    EXPECT_FALSE(loads(container({{"TREE", randomBytes(5 << 20, 8)}}))); // past the total
    EXPECT_FALSE(loads(container({{"0", bytesOf("a")}, {"1", bytesOf("b")}, {"TREE", bytesOf("c")}})));
}

TEST(TKvStreams, DamagedContainersFailCleanly)
{
    TKvStreams writer = lessonPackage();
    const Bytes compressed = saved(writer);
    writer.SetEncrypted(true);
    writer.SetKey("geheim");
    const Bytes enciphered = saved(writer);

    auto tryLoad = [](const Bytes& bytes) {
        TKvStreams reader;
        reader.SetKey("geheim");
        reader.SetMaxPayloadSize(1 << 20);
        reader.AddStream("OLD", bytesOf("kept"));
        try {
            reader.LoadFromStream(bytes);
        } catch (const ECorruptFile&) {
            EXPECT_EQ(reader.Names(), std::vector<std::string>{"OLD"});
        }
    };
    for (const Bytes* original : {&compressed, &enciphered}) {
        for (std::size_t bit = 0; bit < original->size() * 8; bit += 89) {
            Bytes damaged = *original;
            damaged[bit / 8] ^= static_cast<std::uint8_t>(1 << (bit % 8));
            tryLoad(damaged);
        }
        for (std::size_t cut = 0; cut < original->size(); cut += 97)
            tryLoad(Bytes(original->begin(), original->begin() + static_cast<std::ptrdiff_t>(cut)));
    }
    // Size fields that claim far more than the bytes hold.
    for (std::uint32_t size : {0x7FFFFFFFu, 0x00200000u, 0x000FFFFFu, 0x80000000u}) {
        Bytes damaged = compressed;
        for (int i = 0; i < 4; ++i)
            damaged[2 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
        TKvStreams reader;
        reader.SetMaxPayloadSize(1 << 20);
        EXPECT_THROW(reader.LoadFromStream(damaged), ECorruptFile) << size;
    }
}
