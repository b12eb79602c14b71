#pragma once
// Whether a program of the pupil PC can reach its X display, asked before Qt is started: Qt's X
// platform ends the program when the display cannot be opened (no X server there, an authority
// the server refuses). The agent and its launcher must go on without one (the agent still signs
// in to the console and says that the screen cannot be locked), so their QApplication is then
// made with Qt's offscreen platform, for this process alone: a program it starts (the launcher
// starts the agent) asks again.
#include <vector>

namespace varnel {

class DisplayAccess {
public:
    // Opens the display to see (DISPLAY, with the authority XAUTHORITY names), unless a platform
    // other than X is chosen (QT_QPA_PLATFORM).
    DisplayAccess(int argc, char** argv);

    // True when Qt will show the program's windows.
    bool onDisplay() const { return onDisplay_; }

    // The arguments to make the QApplication with: the program's own, with "-platform offscreen"
    // added without a display. They live as long as this object.
    int& argc() { return argc_; }
    char** argv() { return arguments_.data(); }

private:
    bool onDisplay_ = true;
    int argc_ = 0;
    std::vector<char*> arguments_;
};

} // namespace varnel
