#pragma once
// The lesson view's results tools with what they show: results open in the teacher's desktop
// application (as the teacher, through gio), the export's folder is asked for with Qt's folder
// dialog, and the messages go through the central object's prompt. The program connects the
// lesson view's `toolRequested` to `tools().run` and `tools().lessonViewChanged` to the view
// logic's `ReloadLessonView`. Made once by the program for its main window.
#include "master/core/lessons/LessonResultsTools.h"
#include "platform/GioDocumentOpener.h"
#include "platform/UserSessionLauncher.h"

#include <QObject>
#include <QPointer>

class QFileDialog;
class QWidget;

namespace varnel::master {

class TMainObject;

class LessonResultsWindows : public QObject {
    Q_OBJECT

public:
    // The folder dialog opens over `owner`.
    LessonResultsWindows(TMainObject& main, QWidget* owner);
    ~LessonResultsWindows() override;

    lessons::LessonResultsTools& tools() { return results; }
    // The export's folder dialog while it is open.
    QFileDialog* folderDialog() const;

private:
    void askForFolder(const QString& distributionIdent);

    QWidget* owner;
    // The console runs as the teacher: the results open as the teacher too.
    UserSessionLauncher teacherPrograms{PupilSession::current(), {}, {}, true};
    GioDocumentOpener opener{teacherPrograms, PupilSession::current()};
    lessons::LessonResultsTools results;
    QPointer<QFileDialog> dialog;
};

} // namespace varnel::master
