#pragma once
// "Registrierte Programme lesen": the small progress window of a program-tree request, a tool
// window in the middle of the screen. It never blocks: the request's events update and close it,
// and the teacher may close it at any time.
#include <QWidget>

#include <memory>

namespace Ui {
class TReadRegisterDlg;
}

namespace varnel::master {

namespace admin {
class TRegClientsLogic;
}

class TReadRegisterDlg : public QWidget {
    Q_OBJECT
public:
    explicit TReadRegisterDlg(admin::TRegClientsLogic& logic, QWidget* parent = nullptr);
    ~TReadRegisterDlg() override;

    QString roomText() const;
    QString statusText() const;

private:
    void appear(const QString& roomAndClient, const QString& status);

    std::unique_ptr<Ui::TReadRegisterDlg> ui;
};

} // namespace varnel::master
