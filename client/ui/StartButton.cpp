#include "client/ui/StartButton.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

namespace varnel::client {

StartButton::StartButton(QMenu& menu, QScreen* screen)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , menu_(menu)
    , screen_(screen)
    , button_(new QToolButton(this))
{
    setWindowTitle(QStringLiteral("Start"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    button_->setText(QStringLiteral("Start"));
    button_->setIcon(QIcon::fromTheme(QStringLiteral("start-here"), style()->standardIcon(QStyle::SP_DesktopIcon)));
    button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button_->setMinimumSize(96, 36);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_);
    connect(button_, &QToolButton::clicked, this, &StartButton::openMenu);
    connect(screen_, &QScreen::geometryChanged, this, &StartButton::placeOnScreen);
    adjustSize();
    placeOnScreen();
}

void StartButton::placeOnScreen()
{
    const QRect area = screen_->geometry();
    move(area.left(), area.bottom() + 1 - height());
}

void StartButton::openMenu()
{
    // Above the button, as a start menu opens; the menu keeps itself on the screen.
    const QSize size = menu_.sizeHint();
    menu_.popup(mapToGlobal(QPoint(0, -size.height())));
}

} // namespace varnel::client
