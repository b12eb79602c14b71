#pragma once
// The restriction profile dialogs put together: the profile editor that the profile holder's
// NewDialog and EditDialog ask for, and the program choice that ChoosePrograms asks for. Each
// opens modally over the window that is active. The editor's end goes back to the holder (the
// classroom console then reads its profile box again), the program choice's end to the central
// object (the editor then reads its program list again). Made once for the main window.
#include "platform/ProgramStarter.h"
#include "platform/ui/HelpTopics.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace varnel::master {

class TAppChoiceDlg;
class TMainObject;
class TRouleDlg;

class ProfileWindows : public QObject {
    Q_OBJECT

public:
    using HelpOpener = OpenHelpTopic;

    // `helpOpener` gives the help opener at the moment a dialog opens.
    ProfileWindows(TMainObject& main, ProgramStarter& starter, std::function<HelpOpener()> helpOpener,
        QObject* parent = nullptr);

    TRouleDlg* editor() const;
    TAppChoiceDlg* programChoice() const;

private:
    void openEditor(int mode, const QString& profileIdent);

    TMainObject& main;
    ProgramStarter& starter;
    std::function<HelpOpener()> helpOpener;
    QPointer<TRouleDlg> editorWindow;
    QPointer<TAppChoiceDlg> choiceWindow;
};

} // namespace varnel::master
