#include "platform/SecretFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace varnel {
namespace {

namespace fs = std::filesystem;

class SecretFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("secretfile-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path m_folder;
};

TEST_F(SecretFileTest, ReadsWhatOnlyItsOwnerMayRead)
{
    const auto file = m_folder / "account";
    writeSecretFile(file, "[FTP]\r\nPassword=x\r\n");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readSecretFile(file), "[FTP]\r\nPassword=x\r\n");
    EXPECT_EQ(readSecretFile(file, ::geteuid()), "[FTP]\r\nPassword=x\r\n");
    EXPECT_THROW(readSecretFile(file, ::geteuid() + 1), std::runtime_error);
}

TEST_F(SecretFileTest, RefusesFilesOthersMayReachOrThatAreMissing)
{
    const auto file = m_folder / "account";
    writeSecretFile(file, "secret");
    for (const mode_t mode : {0640, 0604, 0620, 0610}) {
        ::chmod(file.c_str(), mode);
        EXPECT_THROW(readSecretFile(file), std::runtime_error) << std::oct << mode;
    }
    EXPECT_THROW(readSecretFile(m_folder / "missing"), std::runtime_error);
    EXPECT_THROW(readSecretFile(m_folder), std::runtime_error);
}

TEST_F(SecretFileTest, ReadsOnlyTheRegularFileUnderItsNameNeverALinkOrAFifo)
{
    const auto file = m_folder / "account";
    writeSecretFile(m_folder / "private", "not the secret");
    fs::create_symlink(m_folder / "private", file);
    EXPECT_THROW(readSecretFile(file), std::runtime_error);
    fs::remove(file);
    fs::create_hard_link(m_folder / "private", file);
    EXPECT_THROW(readSecretFile(file), std::runtime_error);
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_THROW(readSecretFile(file), std::runtime_error); // refused at once, not waited on
}

TEST_F(SecretFileTest, OwnedFilesMayBeReadButNotChangedByOthers)
{
    const auto file = m_folder / "key.pub";
    writeSecretFile(file, "public");
    ::chmod(file.c_str(), 0644);
    EXPECT_NO_THROW(requireOwnedFile(file, ::geteuid()));
    EXPECT_THROW(requireOwnedFile(file, ::geteuid() + 1), std::runtime_error);
    for (const mode_t mode : {0664, 0646}) {
        ::chmod(file.c_str(), mode);
        EXPECT_THROW(requireOwnedFile(file, ::geteuid()), std::runtime_error) << std::oct << mode;
    }
}

} // namespace
} // namespace varnel
