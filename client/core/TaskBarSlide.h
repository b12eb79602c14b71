#pragma once
// When the lesson task bar slides: it lies 1 pixel high along the top edge of the screen and
// opens to 56 pixels when the pointer touches the top, and closes again when the pointer leaves
// it downwards. The bar looks at the pointer every 100 ms and moves 1 pixel per millisecond.
namespace varnel::client::TaskBarSlide {

inline constexpr int ClosedHeight = 1;
inline constexpr int OpenHeight = 56;
inline constexpr int TopZone = 2; // the pointer at y 0 to 2 touches the top
inline constexpr int LookIntervalMs = 100;
inline constexpr int StepIntervalMs = 1;

enum class Move { None, Open, Close };

// What the bar of `height` does when the pointer is at `pointerY` (screen coordinates). A bar on
// its way between the two heights keeps going.
inline Move next(int height, int pointerY)
{
    if (height >= OpenHeight)
        return pointerY > OpenHeight ? Move::Close : Move::None;
    if (height <= ClosedHeight && pointerY <= TopZone)
        return Move::Open;
    return Move::None;
}

} // namespace varnel::client::TaskBarSlide
