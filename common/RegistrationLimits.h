#pragma once
// The longest PC name and room a registration may carry: what the console's lists and seats show
// in full, and well within what a file name of the room's program tree ("<room>.prg") allows.
// The console refuses longer ones; the registration dialog takes no more.
namespace varnel {

constexpr int MaxPcNameLength = 64;
constexpr int MaxRoomNameLength = 64;

} // namespace varnel
