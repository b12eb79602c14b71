#include "platform/InstalledFiles.h"

#include "common/AtomicFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace varnel;

namespace {

class InstalledFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("varnel-installed-" + std::to_string(::getpid()));
        fs::create_directories(root);
        folders.installedPrograms = root / "usr/lib/varnel/client";
        folders.installedHelp = root / "usr/share/varnel/client/help";
        folders.buildTree = root / "build";
        folders.builtHelp = root / "build/client/help";
        folders.builtPrograms = {{"VarnelKiosk", root / "build/client/kiosk"}};
        for (const fs::path& file : {folders.installedPrograms / "VarnelKiosk", folders.installedHelp / "inhalt.html",
                                     root / "build/client/kiosk/VarnelKiosk", folders.builtHelp / "inhalt.html"}) {
            fs::create_directories(file.parent_path());
            writeFileAtomically(file, "x");
        }
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
    CompanionFolders folders;
};

} // namespace

TEST_F(InstalledFilesTest, EveryCopyOfAnInstalledProgramFindsWhatThePackageInstalled)
{
    // The packaged program itself, and its copy in the data folder that the launcher runs.
    for (const fs::path& running : {folders.installedPrograms / "VarnelClient", root / "var/lib/varnel/client/VarnelClient"}) {
        const InstalledFiles files(folders, running);
        EXPECT_EQ(files.program("VarnelKiosk"), folders.installedPrograms / "VarnelKiosk") << running;
        EXPECT_EQ(files.helpPages(), folders.installedHelp) << running;
    }
}

TEST_F(InstalledFilesTest, AProgramOfTheBuildTreeFindsWhatTheBuildMade)
{
    const InstalledFiles files(folders, root / "build/client/VarnelClient");
    EXPECT_EQ(files.program("VarnelKiosk"), root / "build/client/kiosk/VarnelKiosk");
    EXPECT_EQ(files.helpPages(), folders.builtHelp);
    // A program the build tree does not know is looked for where the package puts it.
    EXPECT_EQ(files.program("VNFireWallService"), folders.installedPrograms / "VNFireWallService");
}

TEST_F(InstalledFilesTest, ACopyOfABuiltProgramWithoutThePackageFindsWhatTheBuildMade)
{
    fs::remove_all(root / "usr");
    const InstalledFiles files(folders, root / "data/VarnelClient");
    EXPECT_EQ(files.program("VarnelKiosk"), root / "build/client/kiosk/VarnelKiosk");
    EXPECT_EQ(files.helpPages(), folders.builtHelp);
}

TEST(InstalledFiles, ThePackagesFoldersAreCompiledIn)
{
    EXPECT_EQ(InstalledFiles::compiledFolders(VarnelPackage::Client).installedPrograms, "/usr/lib/varnel/client");
    EXPECT_EQ(InstalledFiles::compiledFolders(VarnelPackage::Client).installedHelp, "/usr/share/varnel/client/help");
    EXPECT_EQ(InstalledFiles::compiledFolders(VarnelPackage::Master).installedHelp, "/usr/share/varnel/master/help");
}
