#pragma once
// The built program in a pseudo-terminal of a given size, in a directory of the test's choosing,
// with everything it writes read into a libvterm screen: the shared launcher in terminal mode,
// plus the waits that read the screen. Depends on support/program_process.h, process_state.h,
// syscall_hold.h and vterm_screen.h.

#include <termios.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/process_state.h"
#include "support/program_process.h"
#include "support/syscall_hold.h"
#include "support/test_deadline.h"
#include "vterm_screen.h"

namespace meldix::testing {

class PtySession {
 public:
  using Clock = std::chrono::steady_clock;

  PtySession(const std::string& binary, const std::string& directory, int rows = 25,
             int columns = 80)
      : screen_(rows, columns),
        process_(binary, directory,
                 {.terminal = true,
                  .rows = static_cast<unsigned short>(rows),
                  .columns = static_cast<unsigned short>(columns)}) {}
  // The program with arguments: `argv` as ProgramProcess takes it.
  PtySession(const std::vector<std::string>& argv, const std::string& directory, int rows,
             int columns)
      : screen_(rows, columns),
        process_(argv, directory,
                 {.terminal = true,
                  .rows = static_cast<unsigned short>(rows),
                  .columns = static_cast<unsigned short>(columns)}) {}

  pid_t pid() const { return process_.pid(); }
  const VtermScreen& screen() const { return screen_; }
  const termios& initial_modes() const { return process_.modes_at_start(); }
  termios modes() const { return process_.CurrentModes(); }
  std::size_t UnreadInput() { return process_.UnreadInput(); }

  // Types bytes as the terminal would send them for keystrokes.
  void Send(std::string_view bytes) {
    keys_read_at_least_ = std::max(keys_read_at_least_, BytesRead(pid())) + bytes.size();
    process_.Send(bytes);
  }
  void Resize(int rows, int columns) {
    process_.Resize(static_cast<unsigned short>(rows), static_cast<unsigned short>(columns));
  }

  // Reads what the program writes until `ready` holds, then until the output has been quiet for
  // a moment (a frame reaches the terminal in several reads). False when the time ran out.
  bool WaitFor(const std::function<bool(const VtermScreen&)>& ready,
               std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    auto deadline = Clock::now() + Deadline(timeout);
    while (!ready(screen_)) {
      if (Clock::now() >= deadline) return false;
      Pump(std::chrono::milliseconds(20));
    }
    Quiet();
    return true;
  }

  bool WaitForText(int row, std::string_view text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return WaitFor(
        [&](const VtermScreen& screen) { return screen.Row(row).find(text) != std::string::npos; },
        timeout);
  }

  // Answers the program's question `query` to its terminal with `answer`, as a terminal does at
  // once: the program is held still (support/syscall_hold.h) from its first system call after
  // the question is out until the answer is on its way, so that however late the test comes to
  // it, the answer is never later than the program waits for one. False when it asked nothing.
  bool Answer(std::string_view query, std::string_view answer,
              std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    SyscallHold hold(pid());
    const auto read_output = [&] { Pump(std::chrono::milliseconds(0)); };
    const auto asked = [&] {
      read_output();
      return output().find(query) != std::string::npos;
    };
    if (!hold.RunUntil(asked, read_output, timeout)) return false;
    Send(answer);
    return true;
  }

  // Reads what the program writes until it has read every key sent so far and waits for the
  // next one, with no timeout (support/process_state.h); then until the output is quiet. From
  // here the screen cannot change until a key, a signal or a new size comes: the marker for a
  // test that shows that something does not happen. Not after keys that the program throws
  // away unread (a flush of its type-ahead). False when the time ran out.
  bool Settle(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    auto deadline = Clock::now() + Deadline(timeout);
    while (BytesRead(pid()) < keys_read_at_least_ || !WaitsWithoutTimeout(pid())) {
      if (Clock::now() >= deadline) return false;
      Pump(std::chrono::milliseconds(2));
    }
    Quiet();
    return true;
  }

  // Reads until the output has been quiet for 150 ms (at most a second).
  void Quiet() {
    auto deadline = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < deadline && Pump(std::chrono::milliseconds(150))) {
    }
  }

  // Waits for the program to end, reading its output meanwhile: its exit status, KilledBy(the
  // signal) or kTimedOut, as ProgramProcess::Wait.
  int WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const int status = process_.Wait(timeout);
    Pump(std::chrono::milliseconds(0));
    return status;
  }

  std::size_t bytes_read() const { return screen_.bytes_written(); }
  // Every byte the program wrote so far, escape sequences included.
  const std::string& output() const { return process_.output(); }
  // The processor time the program used, once it has ended.
  std::chrono::milliseconds cpu_time() const { return process_.cpu_time(); }

 private:
  // Reads what is there within `wait` into the screen; true when something was read.
  bool Pump(std::chrono::milliseconds wait) {
    process_.ReadAvailable(wait);
    const std::string& output = process_.output();
    if (output.size() == shown_bytes_) return false;
    screen_.Write(std::string_view(output).substr(shown_bytes_));
    shown_bytes_ = output.size();
    return true;
  }

  VtermScreen screen_;
  ProgramProcess process_;
  std::size_t shown_bytes_ = 0;
  // What the program's count of bytes read reaches once it has read every key sent.
  std::uint64_t keys_read_at_least_ = 0;
};

inline bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

}  // namespace meldix::testing
