#include "platform/KeyStore.h"

#include "common/AtomicFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace fs = std::filesystem;
using varnel::KeyStore;

class KeyStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("varnel-keystore-" + std::to_string(::getpid()));
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
    const std::string keyPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\RADEVEZIZU\\TABLARO\\TEACHER\\ENVIRO";
};

TEST_F(KeyStoreTest, ValuesSurviveReopeningWithTheirTypes)
{
    KeyStore store(root);
    EXPECT_FALSE(store.open(keyPath, false));
    auto key = store.open(keyPath, true);
    ASSERT_TRUE(key);
    key->writeString("DataDir", "/srv/daten/");
    key->writeInteger("TCPIPPort", 57000);
    key->writeInteger("Negative", -5);
    key->writeString("Text", "zwei\r\nZeilen");
    key->save();

    auto again = KeyStore(root).open("hkey_local_machine\\software\\radevezizu\\tablaro\\teacher\\enviro", false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->readString("datadir"), "/srv/daten/");
    EXPECT_EQ(again->readInteger("TCPIPPort"), 57000);
    EXPECT_EQ(again->readInteger("Negative"), -5);
    EXPECT_EQ(again->readString("Text"), "zwei  Zeilen");
    EXPECT_EQ(again->readString("TCPIPPort"), std::nullopt); // an integer is no string
    EXPECT_EQ(again->readInteger("Missing"), std::nullopt);

    again->writeString("TCPIPPort", "jetzt Text");
    again->deleteValue("Negative");
    again->save();
    auto third = KeyStore(root).open(keyPath, false);
    EXPECT_EQ(third->readInteger("TCPIPPort"), std::nullopt);
    EXPECT_EQ(third->readString("TCPIPPort"), "jetzt Text");
    EXPECT_EQ(third->readInteger("Negative"), std::nullopt);
}

TEST_F(KeyStoreTest, KeyNamesNeverLeaveTheRoot)
{
    KeyStore store(root);
    for (const char* bad : {"SOFTWARE\\..\\..\\etc", "SOFTWARE\\a/b", ".."})
        EXPECT_THROW(store.open(bad, true), std::runtime_error) << bad;
}

TEST_F(KeyStoreTest, DamagedFileReadsAsEmptyKeyAndIsRewritten)
{
    KeyStore store(root);
    auto key = store.open("SOFTWARE\\X", true);
    key->save();
    varnel::writeFileAtomically(root / "SOFTWARE" / "X" / "values.ini", std::string("\x01garbage\n[REG_DWORD]\nA=zz\n", 26));
    auto damaged = store.open("SOFTWARE\\X", false);
    EXPECT_EQ(damaged->readInteger("A"), std::nullopt);
    damaged->writeInteger("A", 1);
    damaged->save();
    EXPECT_EQ(store.open("SOFTWARE\\X", false)->readInteger("A"), 1);
}
