#include "launcher/TMainFormDlg.h"

#include "launcher/TUpdateRun.h"
#include "ui_TMainFormDlg.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

namespace varnel::launcher {

TMainFormDlg::TMainFormDlg(const QString& home, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      ui(std::make_unique<Ui::TMainFormDlg>()), m_run(new TUpdateRun(home, this))
{
    ui->setupUi(this);
    // Closing the window ends the program (a tool window alone would not end the event loop).
    connect(m_run, &TUpdateRun::finished, this, [this] {
        close();
        QCoreApplication::quit();
    });
}

TMainFormDlg::~TMainFormDlg() = default;

AgentProgram TMainFormDlg::takeAgent()
{
    return m_run->takeAgent();
}

void TMainFormDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // 20 pixels from the right and 50 from the bottom edge of the screen.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->geometry();
        move(area.right() - width() - 20, area.bottom() - height() - 50);
    }
}

void TMainFormDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    QPainterPath shape;
    shape.addRoundedRect(rect(), 14, 14);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void TMainFormDlg::mousePressEvent(QMouseEvent* event)
{
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TMainFormDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_dragOffset);
}

} // namespace varnel::launcher
