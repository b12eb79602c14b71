#pragma once
// Synthetic mouse and keyboard input on the local display, as if a person used the devices.
#include <string>

namespace varnel {

enum class MouseButton { Left, Right };

// Keys pressed by their function, not by a character of the layout.
enum class Key {
    Shift, Control, Alt,
    Backspace, Tab, Clear, Return, Pause, CapsLock, Escape,
    Home, End, Up, Down, Left, Right, PageUp, PageDown, Insert, Delete,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

class SyntheticInput {
public:
    virtual ~SyntheticInput() = default;

    virtual void moveCursor(int x, int y) = 0;
    // Button events carry no movement: they act where the cursor stands.
    virtual void pressButton(MouseButton button) = 0;
    virtual void releaseButton(MouseButton button) = 0;

    virtual void pressKey(Key key) = 0;
    virtual void releaseKey(Key key) = 0;

    // Types one character through the current keyboard layout. With `addModifiers` the
    // modifiers that the layout needs for it (Shift, AltGr or both) are pressed around the key;
    // without, only the key goes down and up (a modifier the caller holds applies). A character
    // the layout has no key for is put on a key the map leaves empty. Returns false when it
    // cannot be typed at all (no keysym stands for it, or no key can take it).
    virtual bool typeCharacter(char32_t character, bool addModifiers) = 0;
};

} // namespace varnel
