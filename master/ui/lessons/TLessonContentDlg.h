#pragma once
// The lesson tree ("Aufgaben bearbeiten"), page "Aufgaben" of the lesson window: the signed-in
// teacher's subject areas with their lessons, the buttons, the popup menu and the double click of
// the command table in TLessonContentLogic. It opens the subject-area dialog and the lesson
// editor (without waiting) and reloads when one of them closed with OK and after each deletion.
#include "master/core/lessons/TLessonContentLogic.h"

#include "platform/ui/HelpTopics.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QMenu;
class QAction;

namespace Ui {
class TLessonContentDlg;
}

namespace varnel::master {

class TMainObject;

class TLessonContentDlg : public QWidget {
    Q_OBJECT

public:
    using Command = lessons::TLessonContentLogic::Command;

    TLessonContentDlg(TMainObject& main, OpenHelpTopic help, QWidget* parent = nullptr);
    ~TLessonContentDlg() override;

    lessons::TLessonContentLogic& logic() { return treeLogic; }
    // `OpenLessonTree` and `ReloadLessonTree`.
    void OpenLessonTree();
    void ReloadLessonTree();
    // Runs a command on the focused row.
    void run(Command command);
    QMenu* popupMenu() const { return popup; }
    // The dialog opened by the last command while it is open, for tests.
    QWidget* openDialog() const { return dialog; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    lessons::TLessonContentLogic::Focus focus() const;
    // Remembers the dialog the command opened; it reloads the tree when it closes with OK.
    template <typename Dialog>
    Dialog* track(Dialog* opened);
    void afterDialog(int result);

    std::unique_ptr<Ui::TLessonContentDlg> ui;
    TMainObject& main;
    OpenHelpTopic help;
    lessons::TLessonContentLogic treeLogic;
    QMenu* popup = nullptr;
    QPointer<QWidget> dialog;
};

} // namespace varnel::master
