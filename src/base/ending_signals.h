#pragma once
// What the terminal and the files share when a signal ends the program: a fixed-size registry
// of the targets being written, which the signal handler removes before the program exits, and
// a hold that keeps the ending signals back while a target is created and registered. Nothing
// here allocates or locks, so the handler may walk the registry. Depends on nothing but POSIX.

#include <signal.h>

#include <string>

namespace meldix::base {

// Adds the host path of a target that is not complete yet. Returns the slot to hand back to
// UnregisterPendingTarget, or -1 when the registry is full or the path too long (such a target
// is still removed on a failure, only not on a signal).
int RegisterPendingTarget(const std::string& host_path);
// The target in `slot` is complete or removed. A slot of -1 does nothing.
void UnregisterPendingTarget(int slot) noexcept;

// Removes every target still registered. Async-signal-safe: the handler of a signal that ends
// the program calls it before it exits.
void RemovePendingTargetsOnSignal() noexcept;

// Holds back the signals that end the program (they stay pending, and come when it is
// released) while a target is created and registered: one that came in between would find a
// file on disk that the registry does not name yet, and leave it behind.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace meldix::base
