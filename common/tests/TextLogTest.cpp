#include "common/TextLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel {
namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class TextLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() /
                   ("textlog-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::filesystem::path m_folder;
};

TEST_F(TextLogTest, FirstLineReplacesTheFileLaterLinesFollow)
{
    const auto file = m_folder / "FTPLog.txt";
    std::ofstream(file) << "left over from the last run\r\n";
    TextLog log(file);
    log.add("start: 17.12.2026 03:20:00");
    log.add(std::string(45, '-'));
    log.add("STATUS : Connect  127.0.0.1");
    EXPECT_EQ(readFile(file), "start: 17.12.2026 03:20:00\r\n" + std::string(45, '-') +
                                  "\r\nSTATUS : Connect  127.0.0.1\r\n");
}

TEST_F(TextLogTest, CatchesUpWhenTheFileCanBeWrittenAgain)
{
    const auto folder = m_folder / "later";
    TextLog log(folder / "log.txt");
    log.add("one"); // the folder is missing: nothing written, no error
    log.add("two");
    std::filesystem::create_directories(folder);
    log.add("three");
    EXPECT_EQ(readFile(folder / "log.txt"), "one\r\ntwo\r\nthree\r\n");
    EXPECT_EQ(log.lines().size(), 3u);
}

TEST_F(TextLogTest, WritesNothingThroughALinkAndWaitsOnNoFifo)
{
    const auto target = m_folder / ".bashrc";
    std::ofstream(target) << "her own\n";
    std::filesystem::create_symlink(target, m_folder / "FTPLog.txt");
    ASSERT_EQ(::mkfifo((m_folder / "fifo.txt").c_str(), 0600), 0);
    for (const char* name : {"FTPLog.txt", "fifo.txt"}) {
        TextLog log(m_folder / name);
        log.add("start");
        log.add("STATUS : want to login $(rm -rf ~)");
        EXPECT_EQ(log.lines().size(), 2u);
    }
    EXPECT_EQ(readFile(target), "her own\n");
    EXPECT_TRUE(std::filesystem::is_fifo(m_folder / "fifo.txt"));
}

} // namespace
} // namespace varnel
