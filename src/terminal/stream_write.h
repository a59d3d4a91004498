#pragma once
// Writing to the program's output stream, a terminal or whatever stands in for it, which may
// have been left non-blocking by another program. Depends on nothing but POSIX.

#include <string_view>

namespace meldix::terminal {

// Writes all of `bytes` to `fd`, waiting while the stream takes nothing (EAGAIN) and going on
// after an interrupted write. Returns 0, or the errno of the write that failed (the rest is
// then not written).
int WriteAllWaiting(int fd, std::string_view bytes) noexcept;

}  // namespace meldix::terminal
