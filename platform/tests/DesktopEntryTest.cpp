#include "platform/DesktopEntry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace varnel;

namespace {

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "varnel-desktop-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(root); }

    fs::path write(const std::string& relative, const std::string& text, bool executable = false) const
    {
        const fs::path file = root / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        if (executable)
            ::chmod(file.c_str(), 0755);
        return file;
    }

    fs::path root;
};

std::string entryWithExec(const std::string& exec)
{
    return "[Desktop Entry]\nType=Application\nName=Test\nExec=" + exec + "\n";
}

} // namespace

TEST(DesktopEntryTest, ReadsTheKeysOfTheEntryGroupOnly)
{
    const auto entry = DesktopEntry::parse("# comment\n"
                                           "[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=Text Editor\n"
                                           "Exec = gedit %U \n"
                                           "TryExec=gedit\n"
                                           "Icon=org.gnome.gedit\n"
                                           "NoDisplay=true\n"
                                           "\n"
                                           "[Desktop Action new-window]\n"
                                           "Name=New Window\n"
                                           "Exec=gedit --new-window\n"
                                           "Hidden=true\n",
                                           {});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->type, "Application");
    EXPECT_EQ(entry->name, "Text Editor");
    EXPECT_EQ(entry->exec, "gedit %U");
    EXPECT_EQ(entry->tryExec, "gedit");
    EXPECT_EQ(entry->icon, "org.gnome.gedit");
    EXPECT_TRUE(entry->noDisplay);
    EXPECT_FALSE(entry->hidden);
}

TEST(DesktopEntryTest, TakesTheBestLocalisedName)
{
    const std::string text = "[Desktop Entry]\nType=Application\nName=Calculator\nName[de]=Rechner\n"
                             "Name[de_AT]=Taschenrechner\nName[sr@latin]=Kalkulator\nIcon[de]=rechner\n";
    const struct {
        const char* locale;
        const char* name;
    } cases[] = {
        {"de_AT.UTF-8", "Taschenrechner"}, {"de_DE.UTF-8", "Rechner"}, {"de", "Rechner"},
        {"sr_RS@latin", "Kalkulator"},     {"fr_FR.UTF-8", "Calculator"}, {"C", "Calculator"},
    };
    for (const auto& c : cases) {
        const auto entry = DesktopEntry::parse(text, localeVariants(c.locale));
        ASSERT_TRUE(entry) << c.locale;
        EXPECT_EQ(entry->name, c.name) << c.locale;
    }
    EXPECT_EQ(DesktopEntry::parse(text, localeVariants("de_DE"))->icon, "rechner");
}

TEST(DesktopEntryTest, LocaleVariantsFollowTheMatchingOrder)
{
    EXPECT_EQ(localeVariants("sr_RS.UTF-8@latin"), (std::vector<std::string>{"sr_RS@latin", "sr_RS", "sr@latin", "sr"}));
    EXPECT_EQ(localeVariants("de_DE.UTF-8"), (std::vector<std::string>{"de_DE", "de"}));
    EXPECT_EQ(localeVariants("de@euro"), (std::vector<std::string>{"de@euro", "de"}));
    EXPECT_TRUE(localeVariants("C.UTF-8").empty());
    EXPECT_TRUE(localeVariants("").empty());
}

TEST(DesktopEntryTest, RefusesBrokenEntriesWithAReason)
{
    const char* broken[] = {
        "",                                                   // no group
        "[Desktop Entry]\nType=Application\n",                 // no Name
        "[Desktop Entry]\nName=x\n",                           // no Type
        "[Desktop Entry\nType=Application\nName=x\n",         // broken header
        "[Desktop Entry]\nType=Application\nName=x\ngarbage\n", // neither key nor comment
        "Type=Application\n[Desktop Entry]\nName=x\n",         // key before any group
        "[Other]\nType=Application\nName=x\n",                 // wrong group
    };
    for (const char* text : broken) {
        std::string error;
        EXPECT_FALSE(DesktopEntry::parse(text, {}, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(DesktopEntryTest, UndoesStringEscapes)
{
    const auto entry = DesktopEntry::parse("[Desktop Entry]\nType=Application\nName=A\\sB\\\\C\\tD\\x\n", {});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "A B\\C\tD\\x");
}

TEST(DesktopEntryTest, SplitsExecIntoArguments)
{
    const struct {
        std::string exec;
        std::vector<std::string> arguments;
    } cases[] = {
        {"gedit %U", {"gedit"}},
        {"  /usr/bin/vlc   --started-from-file %f ", {"/usr/bin/vlc", "--started-from-file"}},
        {"\"/opt/My App/run\" --x", {"/opt/My App/run", "--x"}},
        {"sh -c \"echo \\\"\\$HOME\\\" \\\\ \\`x\\`\"", {"sh", "-c", "echo \"$HOME\" \\ `x`"}},
        {"printf 100%% --file=%f", {"printf", "100%", "--file="}},
        {"", {}},
    };
    for (const auto& c : cases) {
        DesktopEntry entry;
        entry.exec = c.exec;
        EXPECT_EQ(entry.execArguments(), c.arguments) << c.exec;
    }
    DesktopEntry open;
    open.exec = "\"/opt/never closed";
    EXPECT_TRUE(open.execArguments().empty());
}

TEST(DesktopEntryTest, FindsProgramsOnTheSearchPath)
{
    TempFolder folder;
    folder.write("first/tool", "data");                    // not executable: skipped
    const auto tool = folder.write("second/tool", "#!/bin/sh\n", true);
    fs::create_directories(folder.root / "third/tool");    // a folder: skipped
    const std::string searchPath = (folder.root / "first").string() + ":" + (folder.root / "third").string() + ":" +
                                   (folder.root / "second").string();
    EXPECT_EQ(findProgram("tool", searchPath), tool.string());
    EXPECT_EQ(findProgram(tool.string(), ""), tool.string());
    EXPECT_EQ(findProgram("missing", searchPath), "");
    EXPECT_EQ(findProgram((folder.root / "first/tool").string(), searchPath), "");
    EXPECT_EQ(findProgram("", searchPath), "");
}

TEST(DesktopEntryTest, ResolvesAShortcutToTheRealProgramFile)
{
    TempFolder folder;
    const auto real = folder.write("opt/editor-1.2/editor", "#!/bin/sh\n", true);
    fs::create_directories(folder.root / "bin");
    fs::create_symlink(real, folder.root / "bin/editor");
    const std::string searchPath = (folder.root / "bin").string();

    const struct {
        std::string exec;
        std::string target;
    } cases[] = {
        {"editor %F", real.string()},
        {(folder.root / "bin/editor").string() + " --new", real.string()},
        {"env LANG=C GDK_SCALE=2 editor", real.string()},
        {"missing-program", ""},
        {"\"open quote", ""},
    };
    for (const auto& c : cases) {
        const auto shortcut = folder.write("Desktop/editor.desktop", entryWithExec(c.exec));
        EXPECT_EQ(ResolveShortcut(shortcut.string(), searchPath), c.target) << c.exec;
    }

    const auto link = folder.write("Desktop/site.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=http://x/\n");
    EXPECT_EQ(ResolveShortcut(link.string(), searchPath), "");
    const auto broken = folder.write("Desktop/broken.desktop", "no entry at all\n");
    EXPECT_EQ(ResolveShortcut(broken.string(), searchPath), "");
    const auto other = folder.write("Desktop/editor.txt", entryWithExec("editor"));
    EXPECT_EQ(ResolveShortcut(other.string(), searchPath), "");
    EXPECT_EQ(ResolveShortcut((folder.root / "Desktop/missing.desktop").string(), searchPath), "");
    EXPECT_EQ(ResolveShortcut((folder.root / "Desktop").string(), searchPath), "");
}

TEST(DesktopEntryTest, FindsIconsInTheThemeBySize)
{
    TempFolder folder;
    const fs::path icons = folder.root / "icons";
    folder.write("icons/hicolor/index.theme", "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps,16x16/apps,32x32/apps,"
                                              "16x16@2/apps\n\n[48x48/apps]\nSize=48\n[16x16/apps]\nSize=16\n"
                                              "[32x32/apps]\nSize=32\n[16x16@2/apps]\nSize=16\nScale=2\n");
    const auto exact = folder.write("icons/hicolor/16x16/apps/editor.png", "png");
    const auto larger = folder.write("icons/hicolor/48x48/apps/viewer.png", "png");
    const auto nearer = folder.write("icons/hicolor/32x32/apps/viewer.png", "png");
    folder.write("icons/hicolor/16x16@2/apps/scaled.png", "png");
    const auto pixmap = folder.write("pixmaps/legacy.xpm", "xpm");
    folder.write("icons/Mine/index.theme", "[Icon Theme]\nName=Mine\nInherits=Other,hicolor\nDirectories=apps/16\n"
                                           "[apps/16]\nSize=16\n");
    const auto themed = folder.write("icons/Mine/apps/16/editor.png", "png");
    const auto absolute = folder.write("somewhere/picture.png", "png");
    const std::vector<fs::path> folders = {icons, folder.root / "pixmaps"};

    EXPECT_EQ(findIconFile("editor", 16, folders), exact);
    EXPECT_EQ(findIconFile("editor.png", 16, folders), exact);
    EXPECT_EQ(findIconFile("viewer", 16, folders), nearer);
    EXPECT_EQ(findIconFile("viewer", 64, folders), larger);
    EXPECT_EQ(findIconFile("legacy", 16, folders), pixmap);
    EXPECT_EQ(findIconFile("editor", 16, folders, "Mine"), themed);
    EXPECT_EQ(findIconFile("viewer", 16, folders, "Mine"), nearer);
    EXPECT_EQ(findIconFile(absolute.string(), 16, folders), absolute);
    EXPECT_EQ(findIconFile("scaled", 16, folders), fs::path());
    EXPECT_EQ(findIconFile("missing", 16, folders), fs::path());
    EXPECT_EQ(findIconFile("../somewhere/picture", 16, folders), fs::path());
    EXPECT_EQ(findIconFile("", 16, folders), fs::path());
}
