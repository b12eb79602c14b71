#pragma once
// Tests only: a private Xvfb server of a given size on the first free display of a range, so
// tests can move the pointer, type and switch the keyboard layout without disturbing others.
#include <string>
#include <sys/types.h>

namespace varnel::testing {

class XvfbServer {
public:
    // Starts Xvfb on the first display from `firstDisplay` to `lastDisplay` that it can take.
    // With `authorityFile` the server admits only clients with a cookie of that file (its -auth,
    // as a display manager starts the X server), and the test's own connections must find one
    // through XAUTHORITY. Throws std::runtime_error when none works.
    XvfbServer(int width, int height, int firstDisplay = 160, int lastDisplay = 169, std::string authorityFile = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":160" and the like.
    const std::string& name() const { return name_; }

    // Writes an authority file whose one MIT-MAGIC-COOKIE-1 `cookie` (16 bytes) serves every
    // display, as `xauth` would with a wildcard entry.
    static void writeAuthorityFile(const std::string& path, const std::string& cookie);

    // Switches the keyboard layout of the display (setxkbmap); false when that fails.
    bool setKeyboardLayout(const std::string& layout) const;

private:
    bool tryStart(int display, int width, int height);
    pid_t pid_ = -1;
    std::string name_;
    std::string authorityFile_;
};

} // namespace varnel::testing
