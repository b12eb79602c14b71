#pragma once
// The master's remote input on the pupil PC: `MOUSE`, `SPEZIAL` and `KEYBOARD` lines move the
// cursor, click and type through synthetic input, and (all but a mouse move) ask for a fresh
// picture once the input has had time to show. A `KEYBOARD` line comes in two forms
// (common/KeyboardLine.h): KEY lines go through the byte map (`TypeKeys`), TEXT lines type
// characters only (`TypeText`). Whatever modifier a line left down is released when it ends, so a
// line can never leave the pupil's keyboard with a held Ctrl.
#include "platform/SyntheticInput.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::client {

class RemoteInput : public QObject {
    Q_OBJECT
public:
    // Waits between an input and its picture, so the pupil's programs can react first.
    static constexpr int ClickWaitMs = 400;
    static constexpr int DoubleClickWaitMs = 500;
    static constexpr int RightClickWaitMs = 500;
    static constexpr int KeyboardWaitMs = 10;

    // The input device is made on first use (the display may come up after the agent).
    using InputFactory = std::function<std::unique_ptr<SyntheticInput>()>;
    // Asks for a picture at the default quality, as a `GiveScreen` with the same line would.
    using PictureRequest = std::function<void()>;

    RemoteInput(InputFactory makeInput, PictureRequest requestPicture, QObject* parent = nullptr);
    ~RemoteInput() override;

    // Carries out one line, split into its fields. A line with coordinates that are not integers
    // or with an unknown action does nothing.
    void run(const std::vector<std::string>& fields);

    // Types `bytes` by the byte map of a KEY line: 250..255 hold or release Shift, Ctrl and Alt,
    // 240..249 and 228..239 are navigation and function keys, 0..31 control keys, and 32..227
    // characters typed through the keyboard layout. A held modifier stays down until released by
    // a later byte or by `releaseHeldModifiers`.
    void TypeKeys(std::string_view bytes);
    // Types `bytes` as the characters of a TEXT line: 32..255 through the keyboard layout, the
    // control bytes of Backspace, Tab, Enter, Esc and Delete as those keys, other bytes not at all.
    void TypeText(std::string_view bytes);
    // Releases Shift, Ctrl and Alt where a KEY line pressed them.
    void releaseHeldModifiers();

private:
    SyntheticInput* input();
    void typeByte(unsigned char byte);
    void typeTextByte(unsigned char byte);
    void tap(Key key);
    void pictureAfter(int milliseconds);
    bool modifierHeld() const;

    InputFactory makeInput_;
    PictureRequest requestPicture_;
    std::unique_ptr<SyntheticInput> input_;
    // Shift, Ctrl and Alt as the bytes 250..255 left them.
    std::array<bool, 3> heldModifiers_{};
};

} // namespace varnel::client
