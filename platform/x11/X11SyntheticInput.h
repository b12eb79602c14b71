#pragma once
// Synthetic input on X11 through the XTest extension. Characters are looked up in the
// current XKB keymap: the key that produces the character's keysym in the active group, and
// the modifiers of the shift level it sits on (Shift, the level-3 shift known as AltGr, both).
// A character the layout has no key for (an umlaut on a "us" layout) is given to a key the map
// leaves empty, and typed there; such spare keys keep their characters.
#include "platform/SyntheticInput.h"
#include "platform/x11/X11Display.h"

#include <string>
#include <vector>

struct _XkbDesc;

namespace varnel {

class X11SyntheticInput : public SyntheticInput {
public:
    // Throws std::runtime_error when the display cannot be opened or lacks XTest.
    explicit X11SyntheticInput(const std::string& displayName = {});

    void moveCursor(int x, int y) override;
    void pressButton(MouseButton button) override;
    void releaseButton(MouseButton button) override;
    void pressKey(Key key) override;
    void releaseKey(Key key) override;
    bool typeCharacter(char32_t character, bool addModifiers) override;

    // The keysym that stands for a character (Latin-1 and Unicode keysyms, and the older
    // keysyms of the Windows-1252 punctuation such as the euro sign), 0 when there is none.
    static unsigned long keysymForCharacter(char32_t character);
    // The character a keysym produces, 0 when it produces none.
    static char32_t characterForKeysym(unsigned long keysym);

private:
    // Maps `keysym` on a key the map leaves empty (or on the spare key used the longest time ago);
    // false when there is none or the server refuses.
    bool mapOnSpareKey(_XkbDesc* xkb, unsigned long keysym);
    void sendKey(unsigned keycode, bool down);
    void sendKeysym(unsigned long keysym, bool down);

    X11Display display_;
    std::vector<unsigned char> spareKeys_; // keycodes given characters, the oldest first
};

} // namespace varnel
