#include "platform/x11/X11SyntheticInput.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace varnel {

namespace {

// Keysyms older than the Unicode keysyms for characters of Windows-1252 beyond Latin-1.
struct LegacyKeysym {
    unsigned long keysym;
    char32_t character;
};
constexpr std::array<LegacyKeysym, 22> legacyKeysyms{{
    {0x20ac, 0x20AC}, // EuroSign
    {0xafd, 0x201A},  // singlelowquotemark
    {0x8f6, 0x0192},  // function
    {0xafe, 0x201E},  // doublelowquotemark
    {0xaae, 0x2026},  // ellipsis
    {0xaf1, 0x2020},  // dagger
    {0xaf2, 0x2021},  // doubledagger
    {0xad5, 0x2030},  // permille
    {0x1a9, 0x0160},  // Scaron
    {0x13bc, 0x0152}, // OE
    {0x1ae, 0x017D},  // Zcaron
    {0xad0, 0x2018},  // leftsinglequotemark
    {0xad1, 0x2019},  // rightsinglequotemark
    {0xad2, 0x201C},  // leftdoublequotemark
    {0xad3, 0x201D},  // rightdoublequotemark
    {0xae6, 0x2022},  // enfilledcircbullet
    {0xaaa, 0x2013},  // endash
    {0xaa9, 0x2014},  // emdash
    {0xac9, 0x2122},  // trademark
    {0x1b9, 0x0161},  // scaron
    {0x13bd, 0x0153}, // oe
    {0x1be, 0x017E},  // zcaron
}};

unsigned long keysymOf(Key key)
{
    switch (key) {
    case Key::Shift: return XK_Shift_L;
    case Key::Control: return XK_Control_L;
    case Key::Alt: return XK_Alt_L;
    case Key::Backspace: return XK_BackSpace;
    case Key::Tab: return XK_Tab;
    case Key::Clear: return XK_Clear;
    case Key::Return: return XK_Return;
    case Key::Pause: return XK_Pause;
    case Key::CapsLock: return XK_Caps_Lock;
    case Key::Escape: return XK_Escape;
    case Key::Home: return XK_Home;
    case Key::End: return XK_End;
    case Key::Up: return XK_Up;
    case Key::Down: return XK_Down;
    case Key::Left: return XK_Left;
    case Key::Right: return XK_Right;
    case Key::PageUp: return XK_Page_Up;
    case Key::PageDown: return XK_Page_Down;
    case Key::Insert: return XK_Insert;
    case Key::Delete: return XK_Delete;
    default: return XK_F1 + (static_cast<int>(key) - static_cast<int>(Key::F1));
    }
}

unsigned buttonNumber(MouseButton button)
{
    return button == MouseButton::Left ? 1 : 3;
}

// Where a character sits in the keymap: its key and the real modifiers of its shift level.
struct KeyPosition {
    KeyCode keycode;
    unsigned modifiers;
};

// The modifier mask that selects `level` of a key type, or nothing when no mapping of the
// type reaches it. Mappings that need Caps Lock are passed over.
std::optional<unsigned> modifiersForLevel(const XkbKeyTypeRec& type, int level)
{
    if (level == 0)
        return 0u;
    std::optional<unsigned> best;
    for (int i = 0; i < type.map_count; ++i) {
        const XkbKTMapEntryRec& entry = type.map[i];
        if (!entry.active || entry.level != level || (entry.mods.mask & LockMask))
            continue;
        if (!best || __builtin_popcount(entry.mods.mask) < __builtin_popcount(*best))
            best = entry.mods.mask;
    }
    return best;
}

std::optional<KeyPosition> findKey(Display* dpy, XkbDescPtr xkb, unsigned long keysym)
{
    XkbStateRec state{};
    XkbGetState(dpy, XkbUseCoreKbd, &state);
    std::optional<KeyPosition> best;
    for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code; ++keycode) {
        const int groups = XkbKeyNumGroups(xkb, keycode);
        if (groups == 0)
            continue;
        const int group = state.group < groups ? state.group : 0;
        const XkbKeyTypeRec* type = XkbKeyKeyType(xkb, keycode, group);
        for (int level = 0; level < type->num_levels; ++level) {
            if (XkbKeySymEntry(xkb, keycode, level, group) != keysym)
                continue;
            const auto modifiers = modifiersForLevel(*type, level);
            if (modifiers && (!best || __builtin_popcount(*modifiers) < __builtin_popcount(best->modifiers)))
                best = KeyPosition{KeyCode(keycode), *modifiers};
        }
    }
    return best;
}

// A key that sets `modifier` (one bit of the real modifiers) when pressed: preferably one whose
// keysym is a plain modifier key, so that pressing it has no other effect.
std::optional<KeyCode> keyForModifier(Display* dpy, XkbDescPtr xkb, unsigned modifier)
{
    std::optional<KeyCode> fallback;
    for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code; ++keycode) {
        if (!(xkb->map->modmap[keycode] & modifier))
            continue;
        const KeySym sym = XkbKeycodeToKeysym(dpy, KeyCode(keycode), 0, 0);
        if (sym == XK_Shift_L || sym == XK_Shift_R || sym == XK_ISO_Level3_Shift || sym == XK_Mode_switch
            || sym == XK_Control_L || sym == XK_Alt_L)
            return KeyCode(keycode);
        if (!fallback)
            fallback = KeyCode(keycode);
    }
    return fallback;
}

struct KeymapDeleter {
    void operator()(XkbDescPtr xkb) const { XkbFreeKeyboard(xkb, 0, True); }
};

} // namespace

X11SyntheticInput::X11SyntheticInput(const std::string& displayName) : display_(displayName)
{
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_.get(), &event, &error, &major, &minor))
        throw std::runtime_error("the X display offers no XTest extension");
}

void X11SyntheticInput::moveCursor(int x, int y)
{
    XTestFakeMotionEvent(display_.get(), -1, x, y, CurrentTime);
    XSync(display_.get(), False);
}

void X11SyntheticInput::pressButton(MouseButton button)
{
    XTestFakeButtonEvent(display_.get(), buttonNumber(button), True, CurrentTime);
    XSync(display_.get(), False);
}

void X11SyntheticInput::releaseButton(MouseButton button)
{
    XTestFakeButtonEvent(display_.get(), buttonNumber(button), False, CurrentTime);
    XSync(display_.get(), False);
}

void X11SyntheticInput::sendKey(unsigned keycode, bool down)
{
    XTestFakeKeyEvent(display_.get(), keycode, down ? True : False, CurrentTime);
    XSync(display_.get(), False);
}

void X11SyntheticInput::sendKeysym(unsigned long keysym, bool down)
{
    const KeyCode keycode = XKeysymToKeycode(display_.get(), keysym);
    if (keycode)
        sendKey(keycode, down);
}

void X11SyntheticInput::pressKey(Key key)
{
    sendKeysym(keysymOf(key), true);
}

void X11SyntheticInput::releaseKey(Key key)
{
    sendKeysym(keysymOf(key), false);
}

bool X11SyntheticInput::typeCharacter(char32_t character, bool addModifiers)
{
    const unsigned long keysym = keysymForCharacter(character);
    if (!keysym)
        return false;
    Display* dpy = display_.get();
    // Read the keymap afresh each time: the pupil may switch layouts at any moment.
    std::unique_ptr<XkbDescRec, KeymapDeleter> xkb(XkbGetMap(dpy, XkbAllClientInfoMask, XkbUseCoreKbd));
    if (!xkb)
        return false;
    auto position = findKey(dpy, xkb.get(), keysym);
    if (!position && character > 0xFF) // a layout may carry the Unicode keysym instead
        position = findKey(dpy, xkb.get(), 0x01000000 | character);
    if (!position) {
        // The layout has no key for it (an umlaut on "us"): a key the map leaves empty is given it.
        if (!mapOnSpareKey(xkb.get(), keysym))
            return false;
        xkb.reset(XkbGetMap(dpy, XkbAllClientInfoMask, XkbUseCoreKbd));
        if (xkb)
            position = findKey(dpy, xkb.get(), keysym);
        if (!position)
            return false;
    }

    std::vector<KeyCode> modifierKeys;
    if (addModifiers) {
        for (unsigned bit = 1; bit <= Mod5Mask; bit <<= 1) {
            if (!(position->modifiers & bit))
                continue;
            const auto key = keyForModifier(dpy, xkb.get(), bit);
            if (!key)
                return false; // the level cannot be reached: typing the bare key would be wrong
            modifierKeys.push_back(*key);
        }
    }
    for (KeyCode key : modifierKeys)
        sendKey(key, true);
    sendKey(position->keycode, true);
    sendKey(position->keycode, false);
    for (auto it = modifierKeys.rbegin(); it != modifierKeys.rend(); ++it)
        sendKey(*it, false);
    return true;
}

bool X11SyntheticInput::mapOnSpareKey(XkbDescPtr xkb, unsigned long keysym)
{
    Display* dpy = display_.get();
    // A key no symbol and no modifier uses, from the top, where no keyboard has keys; else the
    // spare key given a character the longest time ago.
    std::optional<KeyCode> spare;
    for (int keycode = xkb->max_key_code; keycode >= xkb->min_key_code && !spare; --keycode)
        if (XkbKeyNumGroups(xkb, keycode) == 0 && xkb->map->modmap[keycode] == 0)
            spare = KeyCode(keycode);
    if (!spare && !spareKeys_.empty()) {
        spare = spareKeys_.front();
        spareKeys_.erase(spareKeys_.begin());
    }
    if (!spare)
        return false;
    // Both cases of a letter on the key, as a layout has them. The key keeps the character after
    // it was typed: a program reads the map when the key event reaches it, which may be later.
    KeySym lower = keysym, upper = keysym;
    XConvertCase(keysym, &lower, &upper);
    KeySym symbols[2] = {lower, upper};
    const int count = lower != upper ? 2 : 1;
    if (count == 1)
        symbols[0] = keysym;
    X11ErrorTrap trap(dpy);
    XChangeKeyboardMapping(dpy, *spare, count, symbols, 1);
    XSync(dpy, False);
    if (trap.failed())
        return false;
    spareKeys_.push_back(*spare);
    return true;
}

unsigned long X11SyntheticInput::keysymForCharacter(char32_t character)
{
    if ((character >= 0x20 && character <= 0x7E) || (character >= 0xA0 && character <= 0xFF))
        return character;
    for (const auto& legacy : legacyKeysyms)
        if (legacy.character == character)
            return legacy.keysym;
    if (character > 0xFF && character <= 0x10FFFF)
        return 0x01000000 | character;
    return 0;
}

char32_t X11SyntheticInput::characterForKeysym(unsigned long keysym)
{
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return char32_t(keysym);
    for (const auto& legacy : legacyKeysyms)
        if (legacy.keysym == keysym)
            return legacy.character;
    if ((keysym & 0xFF000000) == 0x01000000)
        return char32_t(keysym & 0x00FFFFFF);
    return 0;
}

} // namespace varnel
