#pragma once
// The replacement start menu on the pupil's desktop: the menu `ReplaceMenu` with the icons of
// `ImageList1`, built by `ReplacementStartMenu`, a start button on every screen while it is on,
// and the question before "PC herunterfahren". The icons come from the programs' desktop entries;
// a program chosen on another PC is looked for here by its entry's name.
#include "client/core/ProgramLocator.h"
#include "client/core/ReplacementStartMenu.h"
#include "client/core/StartMenuImages.h"

#include <QIcon>
#include <QList>
#include <QMenu>

#include <memory>
#include <optional>
#include <vector>

class QMessageBox;

namespace varnel::client {

class StartButton;

class StartMenuServices : public QObject, private StartMenuImages {
    Q_OBJECT
public:
    struct Parts {
        WorkstationLock& lock;
        ProgramStarter& programs;
        SystemPower& power;
        std::function<bool()> sendLogout;
        // Where the programs of this PC lie; none: those of the agent's session.
        std::optional<ProgramLocator::Folders> programFolders = std::nullopt;
    };

    explicit StartMenuServices(Parts parts, QObject* parent = nullptr);
    ~StartMenuServices() override;

    ReplacementStartMenu& logic() { return menu_; }
    QMenu& ReplaceMenu() { return ReplaceMenu_; }
    const QList<QIcon>& ImageList1() const { return ImageList1_; }
    const std::vector<std::unique_ptr<StartButton>>& startButtons() const { return startButtons_; }
    // The shutdown question while it is asked, else none.
    QMessageBox* shutdownQuestion() const { return question_.get(); }

private:
    void clear() override;
    bool addShortcutIcon(const std::string& path) override;
    void addShutdownIcon() override;

    void showMenu();
    void placeStartButtons();
    void askShutdown(std::function<void()> yes);

    ProgramLocator locator_;
    ReplacementStartMenu menu_;
    QMenu ReplaceMenu_;
    QList<QIcon> ImageList1_;
    QIcon shutdownIcon_; // image 0 of `ImageList2`
    QIcon programIcon_;  // a program whose entry names no icon that can be found
    std::vector<std::unique_ptr<StartButton>> startButtons_;
    std::unique_ptr<QMessageBox> question_;
};

} // namespace varnel::client
