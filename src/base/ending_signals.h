#pragma once
// What the terminal and the files share when a signal ends the program: which signals end it, a
// fixed-size registry of the targets being written, which the handler removes first, a hold that
// keeps those signals back while a target is created and registered, and the handlers
// themselves, which then let the terminal be handed back. Nothing here allocates or locks, so a
// handler may walk the registry. Depends on nothing but POSIX.

#include <signal.h>

#include <array>
#include <string>

namespace meldix::base {

// Signals that end the program with 128 + the signal's number. (The profiling timers' signals
// are left to a profiler.)
inline constexpr std::array<int, 8> kEndingSignals = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,
                                                      SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};
// Signals of a crash (or sent as if one happened): the handler does its work, then the signal
// takes its default action (a core dump where the system makes one).
inline constexpr std::array<int, 8> kCrashSignals = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                                     SIGABRT, SIGTRAP, SIGSYS, SIGXCPU};

// Adds the host path of a target that is not complete yet. Returns the slot to hand back to
// UnregisterPendingTarget, or -1 when the registry is full or the path too long (such a target
// is still removed on a failure, only not on a signal).
int RegisterPendingTarget(const std::string& host_path);
// The target in `slot` is complete or removed. A slot of -1 does nothing.
void UnregisterPendingTarget(int slot) noexcept;

// The one scratch folder of a conversion under way (files/scratch_folder.h), removed with
// everything below it by the handler after the targets. Registering again replaces it; false
// when the path is too long (the folder is then removed on a failure, only not on a signal).
// Clear it once the folder is gone.
bool RegisterScratchFolder(const std::string& host_path);
void UnregisterScratchFolder() noexcept;

// Removes every target still registered, then the scratch folder, once the holds of other
// threads (below) have ended.
// Async-signal-safe: the handler of a signal that ends the program calls it before anything
// else, after MarkProgramEnding.
void RemovePendingTargetsOnSignal() noexcept;
// The program is ending in a handler: a hold begun from now on waits for the end instead of
// creating a target the handler would not see. Async-signal-safe; there is no way back.
void MarkProgramEnding() noexcept;

// Holds back every signal of kEndingSignals and kCrashSignals (they stay pending, and come when
// it is released) while a target is created and registered: one that came in between would
// find a file on disk that the registry does not name yet, and leave it behind. With several
// threads, a handler running on another thread waits until every hold has ended before it
// removes the targets, and a hold begun after MarkProgramEnding waits for the end.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// What a handler does once the targets are gone, to hand the terminal back. It must be
// async-signal-safe and must never block (a terminal that is not read takes nothing).
using HandBack = void (*)() noexcept;

// From now on, for the rest of the process, every signal of kEndingSignals and kCrashSignals
// removes the pending targets, then calls `hand_back` (when not null), then ends the program as
// those lists say. SIGXFSZ is ignored, so that a write past the file-size limit fails (EFBIG)
// and is reported as a full disk. One call a signal and nothing to undo: the program ends with
// them in place, so the dispositions found are not kept to be put back.
// REQUIRES: called once, before any thread starts.
void InstallEndingSignalHandlers(HandBack hand_back);

// The signals that a handler of the terminal's own (a stop, a window change) should hold while
// it runs, so that an ending signal never cuts it short: kEndingSignals, and SIGTTOU, so that
// restoring the terminal's modes from the background does not stop the program.
sigset_t SignalsHeldByHandlers();

}  // namespace meldix::base
