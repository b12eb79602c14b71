// Starting programs and documents with real processes: scripts that leave a mark when they run.
#include "platform/DesktopProgramStarter.h"
#include "platform/UserSessionLauncher.h"
#include "platform/testing/RecordingSessionLauncher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace varnel;
namespace fs = std::filesystem;

namespace {

class DesktopProgramStarterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("varnel-starter-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Stands in for gio: writes the arguments it was given, one per line.
        opener = script("opener", "printf '%s\\n' \"$@\" > " + (folder / "opener.args").string());
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path script(const std::string& name, const std::string& body)
    {
        const fs::path path = folder / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    // The file's text once it appears (a started program runs on its own time).
    static std::string waitForFile(const fs::path& path)
    {
        for (int i = 0; i < 200 && !fs::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder;
    fs::path opener;
    // This test's own user and environment (no pupil session is handed over), also as root.
    UserSessionLauncher launcher{PupilSession::current(), {}, {}, true};
};

} // namespace

TEST_F(DesktopProgramStarterTest, ExecutableRunsItselfWithoutArgumentsAndWithoutAShell)
{
    // A name full of shell syntax is still one program path.
    const fs::path program = script("tool; touch pwned $(id)", "echo \"ran:$#\" > " + (folder / "ran").string());
    DesktopProgramStarter starter(launcher, opener.string());
    std::string error;
    ASSERT_TRUE(starter.open(program.string(), error)) << error;
    EXPECT_EQ(waitForFile(folder / "ran"), "ran:0\n");
    EXPECT_FALSE(fs::exists(folder / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(DesktopProgramStarterTest, DesktopEntriesAreLaunchedAndDocumentsOpened)
{
    const struct {
        const char* file;
        const char* verb;
    } cases[] = {{"Rechner.desktop", "launch"}, {"Aufgabe.txt", "open"}};
    DesktopProgramStarter starter(launcher, opener.string());
    for (const auto& c : cases) {
        const fs::path file = folder / c.file;
        std::ofstream(file) << "x\n";
        fs::remove(folder / "opener.args");
        std::string error;
        ASSERT_TRUE(starter.open(file.string(), error)) << error;
        EXPECT_EQ(waitForFile(folder / "opener.args"), std::string(c.verb) + "\n" + file.string() + "\n");
    }
}

// Every program runs for the pupil: each kind of file becomes one command of the session launcher.
TEST_F(DesktopProgramStarterTest, EveryProgramGoesThroughTheSessionLauncher)
{
    const fs::path program = script("Rechner", "true");
    const fs::path entry = folder / "Rechner.desktop";
    const fs::path document = folder / "Aufgabe.txt";
    std::ofstream(entry) << "[Desktop Entry]\n";
    std::ofstream(document) << "x\n";
    varnel::testing::RecordingSessionLauncher pupil;
    pupil.failing.insert("gio");
    DesktopProgramStarter starter(pupil);
    std::string error;
    EXPECT_TRUE(starter.open(program.string(), error));
    EXPECT_FALSE(starter.open(entry.string(), error));
    EXPECT_EQ(error, "cannot start gio");
    EXPECT_FALSE(starter.open(document.string(), error));
    const std::vector<std::vector<std::string>> expected{
        {program.string()}, {"gio", "launch", entry.string()}, {"gio", "open", document.string()}};
    EXPECT_EQ(pupil.launched, expected);
}

TEST_F(DesktopProgramStarterTest, RealGioLaunchesADesktopEntry)
{
    const fs::path tool = script("tool", "echo \"$@\" > " + (folder / "launched").string());
    const fs::path entry = folder / "tool.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Tool\nExec=" << tool.string() << " eins\n";
    DesktopProgramStarter starter(launcher);
    std::string error;
    ASSERT_TRUE(starter.open(entry.string(), error)) << error;
    EXPECT_EQ(waitForFile(folder / "launched"), "eins\n");
}

TEST_F(DesktopProgramStarterTest, MissingFilesFailWithTheirName)
{
    DesktopProgramStarter starter(launcher, opener.string());
    for (const std::string& path : {std::string(), (folder / "fehlt.desktop").string()}) {
        std::string error;
        EXPECT_FALSE(starter.open(path, error));
        EXPECT_NE(error.find("\"" + path + "\""), std::string::npos) << error;
    }
    EXPECT_FALSE(fs::exists(folder / "opener.args"));
}
