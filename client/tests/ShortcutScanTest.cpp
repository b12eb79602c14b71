// The shortcut scan over a profiles folder on disk: which rows it keeps, their targets and icons,
// the folders it never enters, and the `ProgramTree` container made from it.
#include "client/core/ProgramTreePackage.h"
#include "client/core/ShortcutScanner.h"
#include "common/Cp1252.h"
#include "common/Ident.h"
#include "common/TKvStreams.h"
#include "common/TreeListStream.h"
#include "platform/DesktopEntry.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <set>
#include <sys/stat.h>

using namespace varnel;
using namespace varnel::client;
namespace fs = std::filesystem;

namespace {

// A profiles folder with two pupils, a profile whose name holds a dot, a profile without
// shortcuts, programs on a PATH of their own and an icon theme.
class ProfilesFixture {
public:
    ProfilesFixture()
    {
        root = fs::path(dir.path().toStdString());
        profiles = root / "profiles";
        programs = root / "bin";
        icons = root / "icons";
        program("editor");
        program("notes");
        picture(icons / "hicolor/16x16/apps/editor-icon.png", Qt::red);
        write(icons / "hicolor/index.theme", "[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps\n[16x16/apps]\nSize=16\n");

        shortcut("anna/Desktop/Editor.desktop", "editor %F", "editor-icon");
        shortcut("anna/Desktop/Notizen.desktop", "notes", "");
        // A row named by the entry's Name, though its file is called otherwise.
        write(profiles / "anna/Desktop/notiz.desktop",
              "[Desktop Entry]\nType=Application\nName=Note\nName[de]=Notiz \xc3\x9c" "bung\nExec=notes\n");
        write(profiles / "anna/Desktop/broken.desktop", "this is no desktop entry\n");
        write(profiles / "anna/Desktop/readme.txt", "no shortcut\n");
        write(profiles / "anna/Documents/desktop.ini", "[.ShellClassInfo]\n");
        fs::create_directory_symlink("..", profiles / "anna/Desktop/loop");            // a loop
        fs::create_directory_symlink(profiles / "bob", profiles / "anna/Desktop/bob"); // another profile
        shortcut("anna/.local/share/applications/Rechner.desktop", "notes", "");
        shortcut("bob/Desktop/Editor.desktop", "env LANG=C editor", "editor-icon");
        shortcut("domain.user/Desktop/Hidden.desktop", "editor", "editor-icon");
        fs::create_directories(profiles / "empty/Desktop");
    }

    ShortcutScanner::Options options() const
    {
        ShortcutScanner::Options o;
        o.searchPath = programs.string();
        o.iconFolders = {icons};
        return o;
    }

    void shortcut(const std::string& relative, const std::string& exec, const std::string& icon) const
    {
        std::string text = "[Desktop Entry]\nType=Application\nName=" + fs::path(relative).stem().string() + "\nExec=" + exec + "\n";
        if (!icon.empty())
            text += "Icon=" + icon + "\n";
        write(profiles / relative, text);
    }

    static void write(const fs::path& file, const std::string& text)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    void program(const std::string& name) const
    {
        write(programs / name, "#!/bin/sh\n");
        ::chmod((programs / name).c_str(), 0755);
    }

    static void picture(const fs::path& file, Qt::GlobalColor colour)
    {
        fs::create_directories(file.parent_path());
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(colour);
        QVERIFY(image.save(QString::fromStdString(file.string()), "PNG"));
    }

    QTemporaryDir dir;
    fs::path root, profiles, programs, icons;
};

const TreeNode* child(const std::vector<TreeNode>& rows, const std::string& name)
{
    for (const auto& row : rows)
        if (row.value(0) == name)
            return &row;
    return nullptr;
}

std::set<std::string> names(const std::vector<TreeNode>& rows)
{
    std::set<std::string> result;
    for (const auto& row : rows)
        result.insert(row.value(0));
    return result;
}

} // namespace

class ShortcutScanTest : public QObject {
    Q_OBJECT
private slots:
    void profilesFolderIsCutAfterTheFifthCharacter()
    {
        QCOMPARE(ShortcutScanner::profilesFolder("/home/pupil/Desktop"), fs::path("/home"));
        QCOMPARE(ShortcutScanner::profilesFolder("/tmp/x1/anna/Desktop"), fs::path("/tmp/x1"));
        QCOMPARE(ShortcutScanner::profilesFolder("/root/Desktop"), fs::path("/root"));
        QCOMPARE(ShortcutScanner::profilesFolder("/a/b"), fs::path("/a/b"));
    }

    void keepsShortcutsAndTheFoldersThatHoldThem()
    {
        ProfilesFixture f;
        auto options = f.options();
        options.locales = localeVariants("de_DE.UTF-8"); // the pupil's session
        ShortcutScanner scanner(options);
        ShortcutScanResult scan = scanner.scan(f.profiles);
        QVERIFY(!scan.cancelled);
        const int rows = pruneAndNumber(scan.tree);

        // "domain.user" has a dot; "empty" and anna's Documents hold no shortcut.
        QCOMPARE(names(scan.tree.rows), (std::set<std::string>{"anna", "bob"}));
        const TreeNode* anna = child(scan.tree.rows, "anna");
        QCOMPARE(names(anna->children), (std::set<std::string>{"Desktop", ".local"}));
        const TreeNode* desktop = child(anna->children, "Desktop");
        // Neither symlinked folder was entered; the text file went.
        const std::string notiz = utf8ToCp1252("Notiz Übung");
        QCOMPARE(names(desktop->children), (std::set<std::string>{"Editor", "Notizen", "broken", notiz}));
        QCOMPARE(child(desktop->children, notiz)->value(2), (f.profiles / "anna/Desktop/notiz.desktop").string());

        const std::string editorProgram = (f.programs / "editor").string();
        const TreeNode* editor = child(desktop->children, "Editor");
        QCOMPARE(editor->value(1), editorProgram);
        QCOMPARE(editor->value(2), (f.profiles / "anna/Desktop/Editor.desktop").string());
        // Two images: the generic program icon (anna's .local comes first) and the editor's.
        QCOMPARE(scan.icons.size(), std::size_t(2));
        QVERIFY(scan.icons[0].empty());
        QCOMPARE(scan.icons[1], f.icons / "hicolor/16x16/apps/editor-icon.png");
        QCOMPARE(editor->imageIndex, 2);
        QCOMPARE(editor->selectedIndex, 2);
        QCOMPARE(editor->stateIndex, 2);
        QCOMPARE(editor->value(4), std::string("2"));
        // Without an icon of its own or of its program: the generic program icon, not the folder.
        const TreeNode* notes = child(desktop->children, "Notizen");
        QCOMPARE(notes->value(1), (f.programs / "notes").string());
        QCOMPARE(notes->imageIndex, 1);
        // A broken entry stays as a shortcut without a target, with the program icon too.
        const TreeNode* broken = child(desktop->children, "broken");
        QCOMPARE(broken->value(1), std::string());
        QCOMPARE(broken->imageIndex, 1);
        QCOMPARE(desktop->imageIndex, 0); // folders keep the folder
        // The same program in two profiles: two rows sharing one image.
        const TreeNode* bobs = child(child(child(scan.tree.rows, "bob")->children, "Desktop")->children, "Editor");
        QCOMPARE(bobs->value(1), editorProgram);
        QCOMPARE(bobs->imageIndex, 2);

        // Every row numbered with its own ident.
        std::set<std::string> idents;
        std::function<void(const std::vector<TreeNode>&)> collect = [&](const std::vector<TreeNode>& level) {
            for (const auto& row : level) {
                QVERIFY(isIdent(row.value(3)));
                idents.insert(row.value(3));
                collect(row.children);
            }
        };
        collect(scan.tree.rows);
        QCOMPARE(int(idents.size()), rows);
        QCOMPARE(rows, 13); // anna, Desktop, 4 shortcuts, .local, share, applications, Rechner, bob, Desktop, Editor
    }

    void aCancelledScanStops()
    {
        ProfilesFixture f;
        std::atomic<bool> cancel{true};
        auto options = f.options();
        options.cancel = &cancel;
        const ShortcutScanResult scan = ShortcutScanner(options).scan(f.profiles);
        QVERIFY(scan.cancelled);
        QVERIFY(scan.tree.rows.empty());
    }

    void programTreeHoldsTheTreeAndOneIconPerImage()
    {
        ProfilesFixture f;
        // A second icon whose picture is damaged: its rows show the generic program icon.
        ProfilesFixture::write(f.icons / "hicolor/16x16/apps/damaged.png", "not a png");
        ProfilesFixture::picture(f.icons / "hicolor/16x16/apps/notes-icon.png", Qt::blue);
        f.shortcut("bob/Desktop/Kaputt.desktop", "editor", "damaged");
        f.shortcut("bob/Desktop/Zettel.desktop", "notes", "notes-icon");
        ShortcutScanResult scan = ShortcutScanner(f.options()).scan(f.profiles);
        pruneAndNumber(scan.tree);
        QList<QByteArray> icons;
        const std::string bytes = ProgramTreePackage::build(scan, icons);

        TKvStreams container;
        container.LoadFromStream(bytes);
        QVERIFY(container.Compressed());
        QCOMPARE(container.Count(), std::size_t(6)); // TREE, 0 to 4
        QCOMPARE(icons.size(), 5); // folder, generic program, editor, damaged (generic), notes
        for (int n = 0; n < icons.size(); ++n) {
            std::string icon;
            container.GetStream(std::to_string(n), icon);
            QCOMPARE(QByteArray::fromStdString(icon), icons[n]);
            QImage image;
            QVERIFY(image.loadFromData(icons[n], "ICO"));
            QCOMPARE(image.size(), QSize(16, 16));
        }
        QImage blue;
        blue.loadFromData(icons[4], "ICO");
        QCOMPARE(blue.pixelColor(8, 8), QColor(Qt::blue));

        std::string treeBytes;
        container.GetStream("TREE", treeBytes);
        const TreeList tree = TreeListStream::parse(treeBytes);
        QCOMPARE(tree, scan.tree);
        const TreeNode* bob = child(child(tree.rows, "bob")->children, "Desktop");
        QCOMPARE(child(bob->children, "Kaputt")->imageIndex, 3);
        // Compared as pictures: the icon writer leaves some padding bytes to chance.
        const auto picture = [](const QByteArray& icon) {
            QImage image;
            image.loadFromData(icon, "ICO");
            return image.convertToFormat(QImage::Format_ARGB32);
        };
        const QImage program = picture(ProgramTreePackage::programIcon());
        QCOMPARE(picture(icons[3]), program);
        QCOMPARE(picture(icons[1]), program);
        QVERIFY(picture(icons[0]) != program);
        QCOMPARE(child(bob->children, "Zettel")->imageIndex, 4);
        QCOMPARE(child(bob->children, "Zettel")->value(4), std::string("4"));
    }

    // The programs installed for everyone are the common profile "All Users" after the users'
    // own: the folders merged, an entry of an earlier folder hiding the same name in a later one.
    void theSystemsProgramsAreTheCommonProfile()
    {
        ProfilesFixture f;
        const fs::path local = f.root / "usr-local-share/applications";
        const fs::path shared = f.root / "usr-share/applications";
        const auto entry = [](const fs::path& file, const std::string& exec, const std::string& icon) {
            std::string text = "[Desktop Entry]\nType=Application\nName=" + file.stem().string() + "\nExec=" + exec + "\n";
            if (!icon.empty())
                text += "Icon=" + icon + "\n";
            ProfilesFixture::write(file, text);
        };
        entry(local / "Firefox.desktop", "editor", "editor-icon");
        entry(shared / "Firefox.desktop", "notes", "");
        // Named as the desktop names it, in the session's language; its file name still finds it.
        ProfilesFixture::write(shared / "display-im6.q16.desktop",
                               "[Desktop Entry]\nType=Application\nName=ImageMagick (color depth=q16)\n"
                               "Name[de]=ImageMagick (Farbtiefe q16)\nName[de_AT]=Bildbetrachter\nExec=editor\n");
        entry(shared / "Rechner.desktop", "notes", "");
        entry(shared / "kde4/Kate.desktop", "editor", "");
        ProfilesFixture::write(shared / "mimeinfo.cache", "[MIME Cache]\n");
        auto options = f.options();
        options.commonFolders = {local, f.root / "no-such-folder", shared};
        options.locales = localeVariants("de_DE.UTF-8");
        ShortcutScanResult scan = ShortcutScanner(options).scan(f.profiles);
        pruneAndNumber(scan.tree);

        QCOMPARE(scan.tree.rows.back().value(0), ShortcutScanner::CommonProfileName);
        const TreeNode& common = scan.tree.rows.back();
        QCOMPARE(common.value(2), local.string());
        QCOMPARE(names(common.children),
                 (std::set<std::string>{"Firefox", "Rechner", "kde4", utf8ToCp1252("ImageMagick (Farbtiefe q16)")}));
        QCOMPARE(child(common.children, utf8ToCp1252("ImageMagick (Farbtiefe q16)"))->value(2),
                 (shared / "display-im6.q16.desktop").string());
        const TreeNode* firefox = child(common.children, "Firefox");
        QCOMPARE(firefox->value(2), (local / "Firefox.desktop").string());
        QCOMPARE(firefox->value(1), (f.programs / "editor").string());
        QCOMPARE(firefox->imageIndex, child(child(child(scan.tree.rows, "bob")->children, "Desktop")->children, "Editor")->imageIndex);
        const TreeNode* rechner = child(common.children, "Rechner");
        QCOMPARE(rechner->value(2), (shared / "Rechner.desktop").string());
        QVERIFY(scan.icons[std::size_t(rechner->imageIndex) - 1].empty()); // the generic program icon
        QCOMPARE(child(child(common.children, "kde4")->children, "Kate")->value(2), (shared / "kde4/Kate.desktop").string());

        // Without any of its folders there is no common profile.
        options.commonFolders = {f.root / "no-such-folder"};
        ShortcutScanResult without = ShortcutScanner(options).scan(f.profiles);
        pruneAndNumber(without.tree);
        QCOMPARE(names(without.tree.rows), (std::set<std::string>{"anna", "bob"}));
    }

    void anEmptyProfilesFolderGivesAnEmptyTree()
    {
        QTemporaryDir dir;
        ShortcutScanResult scan = ShortcutScanner({}).scan(dir.path().toStdString());
        QCOMPARE(pruneAndNumber(scan.tree), 0);
        QList<QByteArray> icons;
        TKvStreams container;
        container.LoadFromStream(ProgramTreePackage::build(scan, icons));
        QCOMPARE(icons.size(), 1); // the folder
        std::string treeBytes;
        container.GetStream("TREE", treeBytes);
        QVERIFY(TreeListStream::parse(treeBytes).rows.empty());
    }
};

QTEST_MAIN(ShortcutScanTest)
#include "ShortcutScanTest.moc"
