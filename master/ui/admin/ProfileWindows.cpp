#include "master/ui/admin/ProfileWindows.h"

#include "master/core/TMainObject.h"
#include "master/ui/OpenerWindow.h"
#include "master/ui/admin/TAppChoiceDlg.h"
#include "master/ui/admin/TRouleDlg.h"


namespace varnel::master {

ProfileWindows::ProfileWindows(
    TMainObject& mainObject, ProgramStarter& programStarter, std::function<HelpOpener()> help, QObject* parent)
    : QObject(parent), main(mainObject), starter(programStarter), helpOpener(std::move(help))
{
    connect(&main, &TMainObject::profileDialogRequested, this, &ProfileWindows::openEditor);
    connect(&main, &TMainObject::programChoiceRequested, this, [this](const db::TRoule& roule) {
        auto* dialog = new TAppChoiceDlg(main, frontWindow());
        choiceWindow = dialog;
        const QString profileIdent = roule.ROL_IDENT;
        connect(dialog, &QDialog::finished, &main, [this, profileIdent] { main.ProgramChoiceClosed(profileIdent); });
        dialog->OpenAppChoiceDialog(roule);
    });
}

TRouleDlg* ProfileWindows::editor() const
{
    return editorWindow;
}

TAppChoiceDlg* ProfileWindows::programChoice() const
{
    return choiceWindow;
}

void ProfileWindows::openEditor(int mode, const QString& profileIdent)
{
    auto* dialog = new TRouleDlg(main, starter, frontWindow());
    editorWindow = dialog;
    dialog->setHelpOpener(helpOpener ? helpOpener() : HelpOpener());
    connect(dialog, &QDialog::finished, &main, [this, dialog](int result) {
        main.Roules().DialogClosed(dialog->logic().profileIdent(), result == QDialog::Accepted);
    });
    dialog->OpenRouleDialog(mode, profileIdent);
}

} // namespace varnel::master
