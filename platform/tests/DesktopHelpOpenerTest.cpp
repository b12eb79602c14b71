// Help pages found beside the program and handed to the desktop's opener: which topics name a
// page, which opener runs, and a real opener process that gets the page as one argument.
#include "platform/DesktopHelpOpener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace varnel;
namespace fs = std::filesystem;

namespace {

class DesktopHelpOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Blanks and shell syntax in the folder: the page's path must stay one argument.
        program = fs::temp_directory_path() / ("varnel-help-" + std::to_string(getpid())) / "Varnel; $(id) x";
        fs::remove_all(program.parent_path());
        pages = DesktopHelpOpener::pagesBeside(program);
        fs::create_directories(pages);
        std::ofstream(pages / "inhalt.html") << "<html><body>Inhalt</body></html>\n";
        fs::create_directories(pages / "verzeichnis.html");
    }
    void TearDown() override { fs::remove_all(program.parent_path()); }

    // Records every command and starts only those whose program is in `startable`.
    DesktopHelpOpener::Launch recording(std::vector<std::string> startable)
    {
        return [this, startable](const std::vector<std::string>& command, std::string& error, SessionLauncher::Ended) {
            launched.push_back(command);
            if (std::find(startable.begin(), startable.end(), command.front()) != startable.end())
                return true;
            error = "cannot start " + command.front();
            return false;
        };
    }

    fs::path program;
    fs::path pages;
    std::vector<std::vector<std::string>> launched;
};

} // namespace

TEST_F(DesktopHelpOpenerTest, PagesLieInTheHelpFolderBesideTheProgram)
{
    EXPECT_EQ(pages, program / "help");
}

TEST_F(DesktopHelpOpenerTest, OpensThePageWithTheFirstOpenerThatStarts)
{
    DesktopHelpOpener help(pages, recording({"xdg-open"}));
    std::string error;
    ASSERT_TRUE(help.openTopic("inhalt", error)) << error;
    const std::string page = (pages / "inhalt.html").string();
    const std::vector<std::vector<std::string>> expected{{"gio", "open", page}, {"xdg-open", page}};
    EXPECT_EQ(launched, expected);
}

TEST_F(DesktopHelpOpenerTest, OnlyAKeywordWithAPageOpensAnything)
{
    DesktopHelpOpener help(pages, recording({"gio"}));
    std::string error;
    EXPECT_TRUE(help.openTopic("INHALT", error)) << "keywords ignore case";
    ASSERT_EQ(launched.size(), 1u);
    for (const char* topic : {"", "fehlt", "verzeichnis", "inhalt.html", "../help/inhalt", "/etc/passwd", "in halt",
             "inhalt\n", "inhält"}) {
        error.clear();
        EXPECT_FALSE(help.openTopic(topic, error)) << topic;
        EXPECT_FALSE(error.empty()) << topic;
        EXPECT_TRUE(help.pageOf(topic).empty()) << topic;
    }
    EXPECT_EQ(launched.size(), 1u) << "nothing is started for a topic without a page";
}

TEST_F(DesktopHelpOpenerTest, TellsWhenNoOpenerStarts)
{
    DesktopHelpOpener help(pages, recording({}));
    std::string error;
    EXPECT_FALSE(help.openTopic("inhalt", error));
    EXPECT_EQ(error, "cannot start gio; cannot start xdg-open");
}

TEST_F(DesktopHelpOpenerTest, ARealOpenerGetsThePageAsOneArgumentWithoutAShell)
{
    const fs::path marks = program.parent_path() / "opener.args";
    const fs::path opener = program.parent_path() / "opener";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << marks.string() << ".part'\nmv '"
                          << marks.string() << ".part' '" << marks.string() << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    DesktopHelpOpener help(pages, {}, {{program.parent_path().string() + "/missing-opener"}, {opener.string(), "open"}});
    std::string error;
    ASSERT_TRUE(help.openTopic("inhalt", error)) << error;
    for (int i = 0; i < 200 && !fs::exists(marks); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::ifstream in(marks);
    const std::string arguments(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(arguments, "open\n" + (pages / "inhalt.html").string() + "\n");
}
