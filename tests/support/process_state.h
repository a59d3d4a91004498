#pragma once
// What a test can tell of a running process from Linux's /proc without stopping it: the call a
// thread is blocked in, the bytes the process has read, its child. These are the markers a test
// waits for (PollUntil, ProgramProcess::WaitUntil) where no output announces a state, above all
// to show that something does not happen: a program blocked waiting for a key, its input read,
// can change nothing until the next key. Reading another process's blocked call needs ptrace
// access to it (the test's own descendants, or root). Test code only; depends on POSIX.

#include <sys/types.h>

#include <cstdint>

namespace meldix::testing {

// True while the main thread of `pid` is blocked in poll() without a timeout: it waits for
// input and nothing else (no timer, no escape sequence being settled), and has written what it
// had to write before it began to wait. False while it runs or waits in any other call.
bool WaitsWithoutTimeout(pid_t pid);

// True while a thread of `pid` is blocked in write() to its standard output or error: a terminal
// or a pipe that takes no more holds it there.
bool BlockedWritingOutput(pid_t pid);

// The bytes `pid` has read so far by read() and its kin, from its terminal, pipes and files
// alike; 0 once it has ended.
std::uint64_t BytesRead(pid_t pid);

// The first child of `pid`, -1 when it has none.
pid_t ChildOf(pid_t pid);

}  // namespace meldix::testing
