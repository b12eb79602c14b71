#include "master/ui/lessons/LessonWindows.h"

#include "master/core/TMainObject.h"
#include "master/ui/TMainFormDlg.h"
#include "master/ui/lessons/TLessenMasterMainDlg.h"

namespace varnel::master {

LessonWindows::LessonWindows(TMainFormDlg& mainForm)
    : lessonWindow(new TLessenMasterMainDlg(mainForm.mainObject(), mainForm.helpOpener(), &mainForm))
{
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

} // namespace varnel::master
