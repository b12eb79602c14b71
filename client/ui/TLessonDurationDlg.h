#pragma once
// The lesson task bar ("Aufgabenverwaltung"): a borderless window on top of the others across the
// whole width of the screen's top edge, 1 pixel high while closed, sliding open to 56 pixels when
// the pointer touches the top. It shows the task, its start, the whole and the remaining time, and
// the buttons "Beenden", "Aufgabe", "Arbeitsblatt" and "Internet". While it is shown it comes to
// the front whenever the agent loses the focus. It is outside the window manager's control, so
// no manager can move, shade or cover it for good.
#include "client/core/LessonTask.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class QPushButton;

namespace Ui {
class TLessonDurationDlg;
}

namespace varnel::client {

class TLessonDurationDlg : public QWidget {
    Q_OBJECT
public:
    explicit TLessonDurationDlg(LessonTask& task, QWidget* parent = nullptr);
    ~TLessonDurationDlg() override;

    QPushButton* button(const char* name) const;
    // The question of "Beenden" and the latest information message while they are shown.
    QMessageBox* question() const { return question_; }
    QMessageBox* information() const { return information_; }
    const QTimer& slideTimer() const { return SlideTimer_; }

private:
    void showBar(const TaskBarValues& values);
    void hideBar();
    void inform(const QString& text);
    void BeendenClick();
    void SlideTimerTimer();
    void stepTowards();
    void setBarHeight(int height);
    void raiseOnFocusLoss(Qt::ApplicationState state);

    std::unique_ptr<Ui::TLessonDurationDlg> ui;
    LessonTask& task_;
    QTimer SlideTimer_;
    QTimer stepTimer_;
    int targetHeight_ = 0;
    QPointer<QMessageBox> question_;
    QPointer<QMessageBox> information_;
};

} // namespace varnel::client
