#pragma once
// The agent's own start button while the replacement start menu is on: a small window at the
// bottom left of one screen, above all other windows, that opens the menu above itself. The
// desktop's panels are hidden meanwhile, so this is the pupil's way to the allowed programs.
#include <QWidget>

class QMenu;
class QScreen;
class QToolButton;

namespace varnel::client {

class StartButton : public QWidget {
    Q_OBJECT
public:
    StartButton(QMenu& menu, QScreen* screen);

    // Back to the bottom left corner of its screen (after a change of the screen's size).
    void placeOnScreen();
    QToolButton& button() { return *button_; }

private:
    void openMenu();

    QMenu& menu_;
    QScreen* screen_;
    QToolButton* button_;
};

} // namespace varnel::client
