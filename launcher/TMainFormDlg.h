#pragma once
// The launcher's small borderless window "...suche nach updates ...", near the bottom right
// corner of the screen, which the user can drag. It only shows; the run does the work.
#include "launcher/ClientStarter.h"

#include <QPoint>
#include <QWidget>

#include <memory>

namespace Ui {
class TMainFormDlg;
}

namespace varnel::launcher {

class TUpdateRun;

class TMainFormDlg : public QWidget {
    Q_OBJECT
public:
    explicit TMainFormDlg(const QString& home, QWidget* parent = nullptr);
    ~TMainFormDlg() override;

    // Once the window has closed: the agent the launcher becomes, or nothing.
    AgentProgram takeAgent();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<Ui::TMainFormDlg> ui;
    TUpdateRun* m_run;
    QPoint m_dragOffset;
};

} // namespace varnel::launcher
