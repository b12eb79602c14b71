#pragma once
// The pupil's message window: a tool window on top of the others, in the middle of the screen,
// with the teacher's name and text shown as plain text (never as rich text, so markup in a
// message cannot change what the pupil sees). A second message while it is open replaces the
// first and brings the window to the front. It does not block the agent: commands go on.
#include "client/core/TeacherMessage.h"

#include <QWidget>

#include <memory>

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

private:
    std::unique_ptr<Ui::TReceiveMessageDlg> ui;
};

} // namespace varnel::client
