#pragma once
// The lesson windows put together: the lesson window, made with the main window and kept for the
// program's life, opened by the extras window's "Aufgaben", the lesson view on its page
// "Durchführung" and the distribution dialog the view opens over it. The view's logic belongs to
// the central object and is loaded once the master has started, so it follows the pupils' lines
// also while the window is closed. Made once by the program for its main window, after the main
// window has its help opener.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace varnel::master {

namespace lessons {
class TLessonProvideLogic;
}
class TLessenMasterMainDlg;
class LessonResultsWindows;
class TLessonProvideDlg;
class TMainFormDlg;
class TMainObject;

class LessonWindows : public QObject {
    Q_OBJECT

public:
    explicit LessonWindows(TMainFormDlg& mainForm);
    ~LessonWindows() override;

    TLessenMasterMainDlg* lessons() const;
    // `EditDistribution` for the lesson view: the distribution dialog over the lesson window,
    // modal until it is closed. Mode 1 a new distribution of the lesson (the distribution ident is
    // not used), mode 2 the distribution of that ident, made from that lesson. True when
    // "Übernehmen" stored it: the view then loads its tree again.
    bool EditDistribution(int mode, const QString& distributionIdent, const QString& lessonIdent);
    // The lesson view's frame (its toolRequested) and logic.
    TLessonProvideDlg* lessonView() const;
    lessons::TLessonProvideLogic& lessonViewLogic() const { return *viewLogic; }

private:
    TMainObject& main;
    QPointer<TLessenMasterMainDlg> lessonWindow;
    lessons::TLessonProvideLogic* viewLogic;
    QPointer<TLessonProvideDlg> view;
    std::unique_ptr<LessonResultsWindows> results;
    std::function<void()> closed;
};

} // namespace varnel::master
