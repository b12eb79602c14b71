#include "client/ui/StartMenuServices.h"

#include "client/ui/StartButton.h"
#include "platform/DesktopEntry.h"

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QStyle>

namespace varnel::client {

namespace {

constexpr int IconSize = 16;

} // namespace

StartMenuServices::StartMenuServices(Parts parts, QObject* parent)
    : QObject(parent)
    , locator_(parts.programFolders ? *parts.programFolders : ProgramLocator::ofThisSession())
    , menu_(ReplacementStartMenu::Parts{parts.lock, parts.programs, parts.power, *this, std::move(parts.sendLogout),
                                        [this](std::function<void()> yes) { askShutdown(std::move(yes)); },
                                        [this](const std::string& path) { return locator_.locate(path); },
                                        [this](const std::string& entry) { return locator_.nameOf(entry); }})
    , shutdownIcon_(QIcon::fromTheme(QStringLiteral("system-shutdown"),
                                     QApplication::style()->standardIcon(QStyle::SP_BrowserStop)))
    , programIcon_(QIcon::fromTheme(QStringLiteral("application-x-executable"),
                                    QApplication::style()->standardIcon(QStyle::SP_FileIcon)))
{
    ReplaceMenu_.setObjectName(QStringLiteral("ReplaceMenu"));
    connect(&menu_, &ReplacementStartMenu::menuChanged, this, &StartMenuServices::showMenu);
    connect(qApp, &QGuiApplication::screenAdded, this, &StartMenuServices::placeStartButtons);
    connect(qApp, &QGuiApplication::screenRemoved, this, &StartMenuServices::placeStartButtons);
}

StartMenuServices::~StartMenuServices()
{
    menu_.switchOff();
}

void StartMenuServices::clear()
{
    ImageList1_.clear();
}

bool StartMenuServices::addShortcutIcon(const std::string& path)
{
    // Only an entry whose program is installed gets an item.
    const std::string target = ResolveShortcut(path);
    if (target.empty())
        return false;
    const std::optional<DesktopEntry> entry = DesktopEntry::read(path);
    if (!entry)
        return false;
    const std::vector<std::filesystem::path> folders = iconFolders();
    // The entry's icon, else the program's own.
    std::filesystem::path file = entry->icon.empty() ? std::filesystem::path() : findIconFile(entry->icon, IconSize, folders);
    if (file.empty())
        file = findIconFile(std::filesystem::path(target).filename().string(), IconSize, folders);
    // Loaded here from guarded bytes: a QIcon of a path would open the file later, plainly.
    QPixmap picture;
    if (!file.empty()) {
        const std::string bytes = readIconFile(file);
        picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), uint(bytes.size()));
    }
    const QIcon icon = picture.isNull() ? QIcon() : QIcon(picture);
    // A program without an icon of its own is still offered, with the generic one.
    ImageList1_.append(icon.isNull() ? programIcon_ : icon);
    return true;
}

void StartMenuServices::addShutdownIcon()
{
    ImageList1_.append(shutdownIcon_);
}

void StartMenuServices::showMenu()
{
    ReplaceMenu_.clear();
    for (const StartMenuItem& item : menu_.items()) {
        if (item.tag == ReplacementStartMenu::SeparatorTag) {
            ReplaceMenu_.addSeparator();
            continue;
        }
        const QIcon icon = item.imageIndex >= 0 && item.imageIndex < ImageList1_.size() ? ImageList1_[item.imageIndex] : QIcon();
        QAction* action = ReplaceMenu_.addAction(icon, QString::fromStdString(item.caption));
        action->setData(item.tag);
        const int tag = item.tag;
        // Queued: a program is started, or the question asked, after the menu has closed.
        connect(action, &QAction::triggered, this, [this, tag] { menu_.itemClicked(tag); }, Qt::QueuedConnection);
    }
    placeStartButtons();
}

void StartMenuServices::placeStartButtons()
{
    startButtons_.clear();
    if (!menu_.isOn())
        return;
    for (QScreen* screen : QGuiApplication::screens()) {
        auto button = std::make_unique<StartButton>(ReplaceMenu_, screen);
        button->show();
        startButtons_.push_back(std::move(button));
    }
}

void StartMenuServices::askShutdown(std::function<void()> yes)
{
    question_ = std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("Varnel"),
                                              ReplacementStartMenu::ShutdownQuestion,
                                              QMessageBox::Yes | QMessageBox::Cancel);
    question_->setDefaultButton(QMessageBox::Cancel);
    question_->setWindowFlag(Qt::WindowStaysOnTopHint);
    // Asked without a nested event loop: the agent goes on serving the master meanwhile.
    connect(question_.get(), &QMessageBox::finished, this, [this, yes = std::move(yes)](int answer) {
        question_.release()->deleteLater();
        if (answer == QMessageBox::Yes)
            yes();
    });
    question_->open();
}

} // namespace varnel::client
