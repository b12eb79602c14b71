#pragma once
// The master's remote input on the pupil PC: `MOUSE`, `SPEZIAL` and `KEYBOARD` lines move the
// cursor, click and type through synthetic input, and (all but a mouse move) ask for a fresh
// picture once the input has had time to show. `TypeKeys` turns the bytes of a `KEYBOARD` line
// into key presses.
#include "platform/SyntheticInput.h"

#include <QObject>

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

    // Types `bytes` (the cp1252 text of a `KEYBOARD` line): 250..255 hold or release Shift, Ctrl
    // and Alt, 240..249 and 228..239 are navigation and function keys, 0..31 control keys, and
    // 32..227 characters typed through the keyboard layout.
    void TypeKeys(std::string_view bytes);

private:
    SyntheticInput* input();
    void typeByte(unsigned char byte);
    void pictureAfter(int milliseconds);

    InputFactory makeInput_;
    PictureRequest requestPicture_;
    std::unique_ptr<SyntheticInput> input_;
    bool modifierHeld_ = false;
};

} // namespace varnel::client
