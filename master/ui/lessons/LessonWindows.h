#pragma once
// The lesson windows put together: the lesson window, made with the main window and kept for the
// program's life, opened by the extras window's "Aufgaben". Made once by the program for its main
// window, after the main window has its help opener.
#include <QObject>
#include <QPointer>

#include <functional>

namespace varnel::master {

class TLessenMasterMainDlg;
class TMainFormDlg;

class LessonWindows : public QObject {
    Q_OBJECT

public:
    explicit LessonWindows(TMainFormDlg& mainForm);
    ~LessonWindows() override;

    TLessenMasterMainDlg* lessons() const;

private:
    QPointer<TLessenMasterMainDlg> lessonWindow;
    std::function<void()> closed;
};

} // namespace varnel::master
