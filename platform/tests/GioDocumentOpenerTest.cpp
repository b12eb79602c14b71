// Opening documents with the desktop's default application: a recording application made the
// default for Word documents in a private data folder, found and started by the real gio.
#include "platform/GioDocumentOpener.h"
#include "platform/UserSessionLauncher.h"
#include "platform/testing/RecordingSessionLauncher.h"
#include "platform/tests/LateFailureWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace varnel;
namespace fs = std::filesystem;

namespace {

class GioDocumentOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("varnel-documents-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "data/applications/varnel");
        fs::create_directories(folder / "config");
        // The recorder writes the arguments it was started with, one per line.
        const fs::path recorder = folder / "recorder";
        std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << (folder / "opened").string() << "\n";
        fs::permissions(recorder, fs::perms::owner_all);
        // In a subfolder, so its ID is "varnel-recorder.desktop".
        std::ofstream(folder / "data/applications/varnel/recorder.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder.string() << " %f\n";
        std::ofstream(folder / "data/applications/mimeapps.list")
            << "[Default Applications]\napplication/msword=varnel-recorder.desktop\n";
        // The desktop's folders of this test only: the system's MIME database, none of its applications.
        fs::create_directories(folder / "system");
        fs::create_directory_symlink("/usr/share/mime", folder / "system/mime");
        environment = {{"XDG_DATA_HOME", (folder / "data").string()}, {"XDG_CONFIG_HOME", (folder / "config").string()},
            {"XDG_DATA_DIRS", (folder / "system").string()}};
        for (const auto& [name, value] : environment) {
            const char* old = std::getenv(name.c_str());
            saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        ::unsetenv("XDG_CURRENT_DESKTOP");
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        fs::remove_all(folder);
    }

    fs::path document(const std::string& name, const std::string& text = "Ergebnis\n")
    {
        const fs::path path = folder / name;
        std::ofstream(path) << text;
        return path;
    }
    // The file's text once it appears (a started program runs on its own time).
    static std::string waitForFile(const fs::path& path)
    {
        for (int i = 0; i < 400 && !fs::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder;
    PupilSession::Environment environment;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

} // namespace

TEST_F(GioDocumentOpenerTest, TheDefaultApplicationOfTheTypeGetsThePathAsItsArgument)
{
    // Empty: by its first bytes it would be plain text; its name makes it a Word document.
    const fs::path result = document("Anna_Berg; $(touch pwned)_Bruch rechnen.DOC", "");
    UserSessionLauncher teacher{PupilSession::current(), {}, {}, true};
    GioDocumentOpener opener(teacher, PupilSession::current());
    const Result opened = opener.open(result.string());
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(waitForFile(folder / "opened"), result.string() + "\n");
    EXPECT_FALSE(fs::exists(folder / "pwned"));
}

TEST_F(GioDocumentOpenerTest, ATypeWithoutApplicationFailsAndStartsNothing)
{
    varnel::testing::RecordingSessionLauncher launcher;
    GioDocumentOpener opener(launcher, PupilSession::current());
    for (const char* name : {"Tabelle.xyzunbekannt", "ohne-endung"}) {
        const Result opened = opener.open(document(name).string());
        EXPECT_FALSE(opened) << name;
    }
    // A type the desktop knows, but no application of this test's desktop opens it.
    const fs::path sheet = document("Notizen.ods");
    EXPECT_EQ(opener.defaultApplicationFor(sheet.string()), "");
    const Result opened = opener.open(sheet.string());
    EXPECT_FALSE(opened);
    EXPECT_NE(opened.error().find("application/vnd.oasis.opendocument.spreadsheet"), std::string::npos) << opened.error();
    EXPECT_FALSE(opener.open((folder / "fehlt.doc").string()));
    EXPECT_TRUE(launcher.launched.empty());
}

TEST_F(GioDocumentOpenerTest, TheEntryIsStartedThroughGioAsTheSessionsUser)
{
    varnel::testing::RecordingSessionLauncher launcher;
    GioDocumentOpener opener(launcher, PupilSession::current());
    const fs::path result = document("Aufgabe.doc");
    EXPECT_EQ(opener.defaultApplicationFor(result.string()), "varnel-recorder.desktop");
    ASSERT_TRUE(opener.open(result.string()));
    const std::vector<std::vector<std::string>> expected{
        {"gio", "launch", (folder / "data/applications/varnel/recorder.desktop").string(), result.string()}};
    EXPECT_EQ(launcher.launched, expected);
}

TEST(GioDocumentOpenerReading, TheDefaultEntryIsReadFromGiosAnswer)
{
    const std::string type = "application/msword";
    EXPECT_EQ(GioDocumentOpener::defaultEntryIn("Default application for \xE2\x80\x9C" + type
                                                    + "\xE2\x80\x9D: writer.desktop\nRegistered applications:\n\tx.desktop\n",
                  type),
        "writer.desktop");
    EXPECT_EQ(GioDocumentOpener::defaultEntryIn("Default application for '" + type + "': a: b.desktop\n", type),
        "a: b.desktop");
    EXPECT_EQ(GioDocumentOpener::defaultEntryIn("No default applications for '" + type + "'\n", type), std::nullopt);
    EXPECT_EQ(GioDocumentOpener::entryFile("../x.desktop", {{"XDG_DATA_HOME", "/tmp"}}), fs::path());
}

// The default application is found, but its launch fails: that is told later, from the event
// loop, with the reason; a launch that works tells nothing.
TEST_F(GioDocumentOpenerTest, ALaunchThatFailsIsToldLater)
{
    const fs::path result = document("Aufgabe.doc");
    for (const int exitCode : {0, 3}) {
        // The real gio answers which application opens the type; its launch ends with `exitCode`.
        const fs::path ended = folder / ("ended" + std::to_string(exitCode));
        const fs::path gio = folder / ("gio" + std::to_string(exitCode));
        std::ofstream(gio) << "#!/bin/sh\nif [ \"$1\" = launch ]; then touch " << ended.string() << "; exit "
                           << exitCode << "; fi\nexec gio \"$@\"\n";
        fs::permissions(gio, fs::perms::owner_all);
        UserSessionLauncher teacher{PupilSession::current(), {}, {}, true};
        GioDocumentOpener opener(teacher, PupilSession::current(), {}, gio.string());
        const std::optional<std::string> told = varnel::testing::lateFailureOf(
            [&](varnel::testing::TellLate tell) {
                const Result opened = opener.open(result.string(), std::move(tell));
                EXPECT_TRUE(opened) << opened.error();
            },
            ended);
        EXPECT_TRUE(fs::exists(ended));
        if (exitCode == 0) {
            EXPECT_FALSE(told) << *told;
        } else {
            ASSERT_TRUE(told);
            EXPECT_NE(told->find("varnel-recorder.desktop"), std::string::npos) << *told;
            EXPECT_NE(told->find("gio endete mit 3"), std::string::npos) << *told;
        }
    }
}
