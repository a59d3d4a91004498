#pragma once
// Writing to the program's output stream, a terminal or whatever stands in for it, which may
// have been left non-blocking by another program. Depends on nothing but POSIX.

#include <string_view>

namespace meldix::terminal {

// Writes all of `bytes` to `fd`, waiting while the stream takes nothing (EAGAIN) and going on
// after an interrupted write. Returns 0, or the errno of the write that failed (the rest is
// then not written).
int WriteAllWaiting(int fd, std::string_view bytes) noexcept;

// How long a handler of the command line waits for a terminal to take the last bytes that hand
// it back: enough for one that is only busy, short enough not to be noticed.
inline constexpr int kHandBackWaitMs = 100;

// For a handler of a signal that ends the program: writes what `fd` takes of `bytes` within
// `most_wait_ms` (0: what it takes at once) and gives up on the rest, so that a terminal that
// nobody reads (Ctrl-S, a stalled link) never keeps the program from ending. The descriptor is
// made non-blocking meanwhile, its flags put back after. Async-signal-safe.
void WriteWithin(int fd, std::string_view bytes, int most_wait_ms) noexcept;

}  // namespace meldix::terminal
