#pragma once
// The lesson windows put together: the lesson window, made with the main window and kept for the
// program's life, opened by the extras window's "Aufgaben", and the distribution dialog the lesson
// view opens over it. Made once by the program for its main window, after the main window has its
// help opener.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace varnel::master {

class TLessenMasterMainDlg;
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

private:
    TMainObject& main;
    QPointer<TLessenMasterMainDlg> lessonWindow;
    std::function<void()> closed;
};

} // namespace varnel::master
