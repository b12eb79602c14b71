#pragma once
// The confirmation of a lesson task ("Aufgabe"): the subject area, topic and time of the task, and
// the pupil's class, last and first name, which go to the master with `LESSON`. The dialog is
// modal for the agent's windows but does not block it: commands go on, and one that ends the
// task withdraws the dialog. Whichever way it closes, the task goes on (the bar follows).
#include "client/core/LessonTask.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <memory>

class QLineEdit;

namespace Ui {
class TLessonUserReactDlg;
}

namespace varnel::client {

class TLessonUserReactDlg : public QDialog {
    Q_OBJECT
public:
    explicit TLessonUserReactDlg(LessonTask& task, QWidget* parent = nullptr);
    ~TLessonUserReactDlg() override;

    // Shows the task's values with empty boxes, the focus in "Klasse".
    void ask(const LessonSummary& summary);
    // The message about an empty box while it is shown, else none.
    QMessageBox* message() const { return message_; }

private:
    void BestaetigenClick();
    void withdraw();
    QLineEdit* box(LessonTask::ConfirmationBox which) const;

    std::unique_ptr<Ui::TLessonUserReactDlg> ui;
    LessonTask& task_;
    QPointer<QMessageBox> message_;
};

} // namespace varnel::client
