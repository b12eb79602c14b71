#pragma once
// Tests only: a private Xvfb server of a given size on the first free display of a range, so
// tests can move the pointer, type and switch the keyboard layout without disturbing others.
#include <string>
#include <sys/types.h>

namespace varnel::testing {

class XvfbServer {
public:
    // Starts Xvfb on the first display from `firstDisplay` to `lastDisplay` that it can take.
    // Throws std::runtime_error when none works.
    XvfbServer(int width, int height, int firstDisplay = 160, int lastDisplay = 169);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":160" and the like.
    const std::string& name() const { return name_; }

    // Switches the keyboard layout of the display (setxkbmap); false when that fails.
    bool setKeyboardLayout(const std::string& layout) const;

private:
    bool tryStart(int display, int width, int height);
    pid_t pid_ = -1;
    std::string name_;
};

} // namespace varnel::testing
