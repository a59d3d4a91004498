#pragma once
// Holds a child of the test still at a moment of the test's choosing, for a state that passes
// too quickly to be caught from outside (a conversion of thousands of graphics takes a few tens
// of milliseconds, less than a loaded machine may keep a test waiting). Traced with ptrace, the
// child stops at every system call until the test's condition holds, and stays stopped there
// until it is released; a signal sent to it meanwhile comes when it goes on. Linux only; the
// child must be the test's own. Test code only; depends on POSIX and the standard library.

#include <sys/types.h>

#include <chrono>
#include <functional>

namespace meldix::testing {

class SyscallHold {
 public:
  // Takes hold of `pid` and stops it where it is. While it is held, nothing else may wait for
  // it (ProgramProcess::Running, Wait): the stops are this object's.
  explicit SyscallHold(pid_t pid);
  SyscallHold(const SyscallHold&) = delete;
  SyscallHold& operator=(const SyscallHold&) = delete;
  ~SyscallHold() { Release(); }

  // Lets the child run from one system call to the next (its entry and its exit each a stop)
  // until `reached` holds at a stop: true, the child stopped there. False, the child let go,
  // when it ended or Deadline(`timeout`) passed first (an ended child's status is left for its
  // waiter). `meanwhile` runs while the child is under way between two stops: a test reads the
  // child's output there, so that the child never waits for its terminal.
  bool RunUntil(const std::function<bool()>& reached, const std::function<void()>& meanwhile,
                std::chrono::milliseconds timeout);

  // Lets the child go on, no longer traced.
  void Release();

 private:
  // Waits for the child's next stop until `deadline`, running `meanwhile`; false when it ended
  // or the time ran out.
  bool NextStop(std::chrono::steady_clock::time_point deadline,
                const std::function<void()>& meanwhile, int& status);

  pid_t pid_;
  bool held_ = false;  // traced and stopped
};

}  // namespace meldix::testing
