// Starting programs and documents with real processes: scripts that leave a mark when they run.
#include "platform/DesktopProgramStarter.h"
#include "platform/UserSessionLauncher.h"
#include "platform/testing/RecordingSessionLauncher.h"
#include "platform/tests/LateFailureWait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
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

    // What `starter` tells late about opening `path`, once the opener has ended (or after 10 s).
    static std::optional<std::string> lateFailureOf(ProgramStarter& starter, const fs::path& path, const fs::path& ended)
    {
        return varnel::testing::lateFailureOf(
            [&](varnel::testing::TellLate tell) {
                const Result started = starter.open(path.string(), std::move(tell));
                EXPECT_TRUE(started) << started.error();
            },
            ended);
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
    const Result started = starter.open(program.string());
    ASSERT_TRUE(started) << started.error();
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
        const Result started = starter.open(file.string());
        ASSERT_TRUE(started) << started.error();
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
    EXPECT_TRUE(starter.open(program.string()));
    const Result entryStarted = starter.open(entry.string());
    EXPECT_FALSE(entryStarted);
    EXPECT_EQ(entryStarted.error(), "cannot start gio");
    EXPECT_FALSE(starter.open(document.string()));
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
    const Result started = starter.open(entry.string());
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(waitForFile(folder / "launched"), "eins\n");
}

TEST_F(DesktopProgramStarterTest, MissingFilesFailWithTheirName)
{
    DesktopProgramStarter starter(launcher, opener.string());
    for (const std::string& path : {std::string(), (folder / "fehlt.desktop").string()}) {
        const Result started = starter.open(path);
        EXPECT_FALSE(started);
        EXPECT_NE(started.error().find("\"" + path + "\""), std::string::npos) << started.error();
    }
    EXPECT_FALSE(fs::exists(folder / "opener.args"));
}

// A program with files to open: a desktop entry through "gio launch ENTRY FILE", an executable
// with the files as its arguments; a plain document is no program.
TEST_F(DesktopProgramStarterTest, ProgramsStartWithTheFilesTheyOpen)
{
    const fs::path tool = script("tool", "printf '%s|' \"$@\" > " + (folder / "launched").string());
    const fs::path entry = folder / "tool.desktop";
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Tool\nExec=" << tool.string() << " %f\n";
    const fs::path sheet = folder / "Arbeits blatt; $(id).odt";
    std::ofstream(sheet) << "x\n";
    DesktopProgramStarter starter(launcher);
    const Result started = starter.start(entry.string(), {sheet.string()});
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(waitForFile(folder / "launched"), sheet.string() + "|");

    varnel::testing::RecordingSessionLauncher pupil;
    DesktopProgramStarter recorded(pupil);
    EXPECT_TRUE(recorded.start(tool.string(), {sheet.string()}));
    EXPECT_FALSE(recorded.start(sheet.string(), {}));
    EXPECT_FALSE(recorded.start((folder / "fehlt.desktop").string(), {sheet.string()}));
    const std::vector<std::vector<std::string>> expected{{tool.string(), sheet.string()}};
    EXPECT_EQ(pupil.launched, expected);
}

// The opener's exit code is what says whether the document opened: a failure is told from the
// event loop, a success is not.
TEST_F(DesktopProgramStarterTest, AnOpenerThatFailsIsToldLater)
{
    const fs::path document = folder / "PrintOut.XLS";
    std::ofstream(document) << "x\n";
    for (const int exitCode : {0, 2}) {
        const fs::path ended = folder / ("ended" + std::to_string(exitCode));
        const fs::path failingOpener = script("opener" + std::to_string(exitCode),
            "touch " + ended.string() + "; exit " + std::to_string(exitCode));
        DesktopProgramStarter starter(launcher, failingOpener.string());
        const std::optional<std::string> told = lateFailureOf(starter, document, ended);
        if (exitCode == 0) {
            EXPECT_FALSE(told) << *told;
        } else {
            ASSERT_TRUE(told);
            EXPECT_NE(told->find("\"" + document.string() + "\" konnte nicht geöffnet werden"), std::string::npos) << *told;
            EXPECT_NE(told->find("gio endete mit 2"), std::string::npos) << *told;
        }
    }
}

// The real gio, in a desktop without any application: it starts, finds nothing and says so.
TEST_F(DesktopProgramStarterTest, RealGioWithoutASpreadsheetProgramIsToldLater)
{
    PupilSession desktop = PupilSession::current();
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "HOME"})
        desktop.environment[name] = (folder / "leer").string();
    desktop.environment.erase("DBUS_SESSION_BUS_ADDRESS");
    UserSessionLauncher bare(desktop, {}, {}, true);
    DesktopProgramStarter starter(bare);
    const fs::path document = folder / "PrintOut.XLS";
    std::ofstream(document) << "x\n";
    const std::optional<std::string> told = lateFailureOf(starter, document, folder / "never");
    ASSERT_TRUE(told);
    EXPECT_NE(told->find("gio endete mit"), std::string::npos) << *told;
}
