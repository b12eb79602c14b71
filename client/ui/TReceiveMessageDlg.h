#pragma once
// The pupil's message window: a tool window on top of the others, in the middle of the screen,
// with the teacher's name and text shown as plain text (never as rich text, so markup in a
// message cannot change what the pupil sees). A second message while it is open is shown at once
// and brings the window to the front; the one it covers is not lost: "Schließen" shows the
// messages not yet closed again, the latest first, and closes the window after the last. It does
// not block the agent: commands go on.
#include "client/core/TeacherMessage.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace Ui {
class TReceiveMessageDlg;
}

namespace varnel::client {

class TReceiveMessageDlg : public QWidget {
    Q_OBJECT
public:
    explicit TReceiveMessageDlg(QWidget* parent = nullptr);
    ~TReceiveMessageDlg() override;

    void showMessage(const TeacherMessage& message);

    QString senderText() const;
    QString messageText() const;
    // Messages shown and not yet closed, besides the one on screen.
    int waitingMessages() const { return int(covered_.size()); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void display(const TeacherMessage& message);

    std::unique_ptr<Ui::TReceiveMessageDlg> ui;
    TeacherMessage shown_;
    std::vector<TeacherMessage> covered_; // the latest last
};

} // namespace varnel::client
