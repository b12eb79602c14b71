#pragma once
// Tests only: a base port whose ports can be listened on now. Test port ranges lie inside the
// system's range for outgoing connections, so a busy machine may hold one of them for a moment;
// a test then moves on to the next base of its own range instead of failing.
#include <initializer_list>

namespace varnel::client::test {

// The first base from `first` on, in steps of `step` (at most `attempts` tries), whose ports at
// the `offsets` can all be listened on at 127.0.0.1; `first` when none can.
int freeBasePort(int first, int step, int attempts, std::initializer_list<int> offsets);

} // namespace varnel::client::test
