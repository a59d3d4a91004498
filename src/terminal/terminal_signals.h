#pragma once
// The terminal as signal handlers see it. The keyboard and the screen display publish here, in
// advance, what a handler needs to hand the terminal back (the modes found and the raw ones, the
// bytes that reset the screen), because a handler may only make async-signal-safe calls. Here
// too: stopping and continuing (SIGTSTP, SIGCONT) and window changes (SIGWINCH), which wake the
// keyboard through a pipe and tell the display to look at the window again. Depends on base/.

#include <termios.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <string_view>

namespace meldix::terminal {

// The keyboard's terminal: `found` is restored when the program ends or stops, `raw` set again
// when it continues. REQUIRES: `fd` stays open until ForgetInputModes().
void PublishInputModes(int fd, const termios& found, const termios& raw);
void ForgetInputModes();
// The screen display's terminal and the bytes that hand it back from where the last frame left
// it. REQUIRES: `fd` stays open until ForgetOutput(); the bytes fit in 256.
void PublishOutput(int fd);
void PublishHandBackBytes(std::string_view bytes);
void ForgetOutput();

// For base::InstallEndingSignalHandlers: the published bytes written without blocking (what the
// terminal does not take at once is given up: the program is ending), then the modes found
// restored. Async-signal-safe; does its work once.
void HandBackOnSignal() noexcept;

// How many times the window may have changed (a resize, or a continue after a stop, after which
// what the terminal shows cannot be trusted). The display draws everything again when it moves.
std::uint32_t WindowChanges();

// While it lives: SIGWINCH and SIGCONT count a window change and wake the keyboard; SIGTSTP
// hands the terminal back as HandBackOnSignal does, stops the program's whole process group
// (its parents in the group too, so that the shell sees the job stopped), and on continuing
// sets the raw modes again and counts a window change. When SIGTSTP was ignored at the start (no
// job control), it stays ignored and `stops()` is false. REQUIRES: at most one at a time.
class StopAndWindowSignals {
 public:
  StopAndWindowSignals();
  ~StopAndWindowSignals();
  StopAndWindowSignals(const StopAndWindowSignals&) = delete;
  StopAndWindowSignals& operator=(const StopAndWindowSignals&) = delete;

  // The end of the pipe that becomes readable after a window change or a continue (-1 if the
  // pipe could not be made). Drain() empties it.
  int wake_fd() const { return wake_fds_[0]; }
  void Drain();
  // Whether the program may stop itself (the terminal's suspend key).
  bool stops() const { return stops_; }
  // Stops the program as SIGTSTP does.
  void Stop();

 private:
  std::array<int, 2> wake_fds_{-1, -1};
  bool stops_ = false;
  struct sigaction previous_stop_ {};
  struct sigaction previous_continue_ {};
  struct sigaction previous_window_change_ {};
};

}  // namespace meldix::terminal
