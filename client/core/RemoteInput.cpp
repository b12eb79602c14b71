#include "client/core/RemoteInput.h"

#include "client/core/ClientLogging.h"
#include "common/Cp1252.h"
#include "common/KeyboardLine.h"

#include <QTimer>

#include <array>
#include <charconv>

namespace varnel::client {

namespace {

std::optional<int> integerField(const std::vector<std::string>& fields, std::size_t index)
{
    if (index >= fields.size() || fields[index].empty())
        return std::nullopt;
    const std::string& text = fields[index];
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (*begin == '+')
        ++begin;
    int value = 0;
    const auto [rest, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || rest != end)
        return std::nullopt;
    return value;
}

// The character of one cp1252 byte.
char32_t characterOf(unsigned char byte)
{
    const std::string utf8 = cp1252ToUtf8(std::string(1, char(byte)));
    const auto b = [&](std::size_t i) { return char32_t(static_cast<unsigned char>(utf8[i])); };
    switch (utf8.size()) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return 0;
    }
}

// The keys of the bytes 240..249, in byte order.
constexpr std::array<Key, 10> navigationKeys = {
    Key::Home, Key::End, Key::Up, Key::Down, Key::Left, Key::Right, Key::PageUp, Key::PageDown, Key::Insert, Key::Delete,
};

// Bytes 0..31 name Windows virtual keys; those with a key on a PC keyboard.
std::optional<Key> controlKey(unsigned char byte)
{
    switch (byte) {
    case 8: return Key::Backspace;
    case 9: return Key::Tab;
    case 12: return Key::Clear;
    case 13: return Key::Return;
    case 16: return Key::Shift;
    case 17: return Key::Control;
    case 18: return Key::Alt;
    case 19: return Key::Pause;
    case 20: return Key::CapsLock;
    case 27: return Key::Escape;
    default: return std::nullopt; // mouse buttons and codes without a key
    }
}

} // namespace

RemoteInput::RemoteInput(InputFactory makeInput, PictureRequest requestPicture, QObject* parent)
    : QObject(parent), makeInput_(std::move(makeInput)), requestPicture_(std::move(requestPicture))
{
}

RemoteInput::~RemoteInput() = default;

SyntheticInput* RemoteInput::input()
{
    if (!input_)
        input_ = makeInput_();
    return input_.get();
}

void RemoteInput::pictureAfter(int milliseconds)
{
    if (milliseconds <= 0)
        requestPicture_();
    else
        QTimer::singleShot(milliseconds, this, [this] { requestPicture_(); });
}

void RemoteInput::run(const std::vector<std::string>& fields)
{
    const std::string keyword = fields.empty() ? std::string() : fields[0];
    const std::string action = fields.size() > 1 ? fields[1] : std::string();

    if (keyword == keyboard_line::Keyword) {
        const bool byteMap = action == keyboard_line::ByteMap;
        if (!byteMap && action != keyboard_line::Text)
            return;
        const std::string bytes = fields.size() > 2 ? fields[2] : std::string();
        try {
            if (byteMap)
                TypeKeys(bytes);
            else
                TypeText(bytes);
        } catch (const std::exception& error) {
            // typing stops at the failing byte; the picture still shows what arrived
            qCWarning(clientLog) << "typing stopped:" << error.what();
        }
        try {
            releaseHeldModifiers();
        } catch (const std::exception& error) {
            // the display is gone: nothing is held on it any more
            qCWarning(clientLog) << "releasing modifiers failed:" << error.what();
        }
        pictureAfter(KeyboardWaitMs);
        return;
    }
    if (keyword != "MOUSE" && keyword != "SPEZIAL")
        return;
    const auto x = integerField(fields, 2);
    const auto y = integerField(fields, 3);
    if (!x || !y)
        return;

    if (keyword == "SPEZIAL") {
        if (action != "F5")
            return;
        input()->moveCursor(*x, *y);
        pictureAfter(0);
        return;
    }
    const auto click = [&](MouseButton button) {
        input()->pressButton(button);
        input()->releaseButton(button);
    };
    if (action == "MOVE") {
        input()->moveCursor(*x, *y);
    } else if (action == "CLICK") {
        input()->moveCursor(*x, *y);
        click(MouseButton::Left);
        pictureAfter(ClickWaitMs);
    } else if (action == "DBLCLICK") {
        input()->moveCursor(*x, *y);
        click(MouseButton::Left);
        click(MouseButton::Left);
        pictureAfter(DoubleClickWaitMs);
    } else if (action == "RCLICK") {
        input()->moveCursor(*x, *y);
        click(MouseButton::Right);
        pictureAfter(RightClickWaitMs);
    }
}

void RemoteInput::TypeKeys(std::string_view bytes)
{
    for (const char byte : bytes)
        typeByte(static_cast<unsigned char>(byte));
}

void RemoteInput::TypeText(std::string_view bytes)
{
    for (const char byte : bytes)
        typeTextByte(static_cast<unsigned char>(byte));
}

void RemoteInput::releaseHeldModifiers()
{
    constexpr std::array<Key, 3> modifiers = {Key::Shift, Key::Control, Key::Alt};
    for (std::size_t i = 0; i < modifiers.size(); ++i) {
        if (heldModifiers_[i]) {
            input()->releaseKey(modifiers[i]);
            heldModifiers_[i] = false;
        }
    }
}

bool RemoteInput::modifierHeld() const
{
    return heldModifiers_[0] || heldModifiers_[1] || heldModifiers_[2];
}

void RemoteInput::tap(Key key)
{
    input()->pressKey(key);
    input()->releaseKey(key);
}

void RemoteInput::typeByte(unsigned char byte)
{
    if (byte >= 250) {
        const std::size_t modifier = (byte - 250) / 2; // Shift, Ctrl, Alt
        const bool press = byte % 2 == 0;
        const Key key = modifier == 0 ? Key::Shift : modifier == 1 ? Key::Control : Key::Alt;
        if (press)
            input()->pressKey(key);
        else
            input()->releaseKey(key);
        heldModifiers_[modifier] = press;
        return;
    }
    if (byte >= 240) {
        tap(navigationKeys[byte - 240]);
    } else if (byte >= 228) {
        tap(static_cast<Key>(static_cast<int>(Key::F1) + (byte - 228)));
    } else if (byte < 32) {
        if (const auto key = controlKey(byte))
            tap(*key);
    } else {
        // With a modifier held by the master the bare key goes down, so Shift + a is an 'A';
        // otherwise the layout's own modifiers for the character (Shift, AltGr) are used.
        input()->typeCharacter(characterOf(byte), !modifierHeld());
    }
}

void RemoteInput::typeTextByte(unsigned char byte)
{
    switch (byte) {
    case 8: return tap(Key::Backspace);
    case 9: return tap(Key::Tab);
    case 13: return tap(Key::Return);
    case 27: return tap(Key::Escape);
    case 127: return tap(Key::Delete);
    default:
        if (byte >= 32)
            input()->typeCharacter(characterOf(byte), true); // one that cannot be typed is skipped
        return;
    }
}

} // namespace varnel::client
