#include "master/ui/lessons/LessonWindows.h"

#include "master/core/TMainObject.h"
#include "master/ui/TMainFormDlg.h"
#include "master/core/lessons/TLessonProvideLogic.h"
#include "master/ui/lessons/LessonResultsWindows.h"
#include "master/ui/lessons/TLessenMasterMainDlg.h"
#include "master/ui/lessons/TLessonExplorerDlg.h"
#include "master/ui/lessons/TLessonProvideDlg.h"

namespace varnel::master {

LessonWindows::LessonWindows(TMainFormDlg& mainForm)
    : main(mainForm.mainObject()),
      lessonWindow(new TLessenMasterMainDlg(mainForm.mainObject(), mainForm.helpOpener(), &mainForm)),
      viewLogic(new lessons::TLessonProvideLogic(mainForm.mainObject(), &mainForm.mainObject())),
      view(new TLessonProvideDlg(*viewLogic)),
      results(std::make_unique<LessonResultsWindows>(mainForm.mainObject(), lessonWindow))
{
    lessonWindow->setLessonView(view, [view = view] {
        if (view)
            view->OpenLessonView();
    });
    viewLogic->setDistributionEditor([this](int mode, const QString& distributionIdent, const QString& lessonIdent) {
        return EditDistribution(mode, distributionIdent, lessonIdent);
    });
    // Opening, exporting and deleting results and the tools for one pupil PC.
    connect(view, &TLessonProvideDlg::toolRequested, &results->tools(), &lessons::LessonResultsTools::run);
    connect(&results->tools(), &lessons::LessonResultsTools::lessonViewChanged, viewLogic,
        &lessons::TLessonProvideLogic::ReloadLessonView);
    // Loaded at the start, before the first line of a pupil can arrive.
    connect(&mainForm.logic(), &TMainFormLogic::started, viewLogic, &lessons::TLessonProvideLogic::Start);
    connect(lessonWindow, &QDialog::finished, this, [this] {
        if (auto done = std::exchange(closed, {}))
            done();
    });
    using Extra = admin::ExtrasOpeners::Extra;
    mainForm.mainObject().Extras.registerOpener(Extra::Aufgaben, [this](std::function<void()> whenClosed) {
        closed = std::move(whenClosed);
        lessonWindow->showLessons();
    });
}

LessonWindows::~LessonWindows() = default;

TLessenMasterMainDlg* LessonWindows::lessons() const
{
    return lessonWindow;
}

bool LessonWindows::EditDistribution(int mode, const QString& distributionIdent, const QString& lessonIdent)
{
    // The dialog may outlive a window it was parented to; it is deleted here either way.
    QPointer<TLessonExplorerDlg> dialog = new TLessonExplorerDlg(main, lessonWindow);
    const bool saved = dialog->EditDistribution(mode, distributionIdent, lessonIdent);
    delete dialog.data();
    return saved;
}

TLessonProvideDlg* LessonWindows::lessonView() const
{
    return view;
}

} // namespace varnel::master
