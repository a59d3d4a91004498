#pragma once
// Runs the built program in a pseudo-terminal of a given size, in a directory of the test's
// choosing, and reads everything it writes into a libvterm screen. Every wait has a deadline,
// so a program that hangs fails the test instead of hanging it. Depends on POSIX and
// vterm_screen.h.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vterm_screen.h"

namespace meldix::testing {

class PtySession {
 public:
  using Clock = std::chrono::steady_clock;

  PtySession(const std::string& binary, const std::string& directory, int rows = 25,
             int columns = 80)
      : screen_(rows, columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    tcgetattr(slave_, &initial_modes_);
    child_ = fork();
    if (child_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      close(master_);
      close(slave_);
      // A crash the tests cause on purpose leaves no core file behind.
      rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      if (chdir(directory.c_str()) != 0) _exit(126);
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The test keeps its own handle on the terminal side, to read the modes the program leaves.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }

  ~PtySession() {
    if (running()) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool started() const { return child_ > 0; }
  bool running() const { return child_ > 0 && !status_; }
  pid_t pid() const { return child_; }
  const VtermScreen& screen() const { return screen_; }
  const termios& initial_modes() const { return initial_modes_; }
  termios modes() const {
    termios current{};
    tcgetattr(slave_, &current);
    return current;
  }

  // Types bytes as the terminal would send them for keystrokes.
  void Send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t written = write(master_, bytes.data(), bytes.size());
      if (written <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  void Resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // Reads what the program writes until `ready` holds, then until the output has been quiet for
  // a moment (a frame reaches the terminal in several reads). False when the time ran out.
  bool WaitFor(const std::function<bool(const VtermScreen&)>& ready,
               std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    auto deadline = Clock::now() + timeout;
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

  // Reads until the output has been quiet for 150 ms (at most a second).
  void Quiet() {
    auto deadline = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < deadline && Pump(std::chrono::milliseconds(150))) {
    }
  }

  // Waits for the program to end, reading its output meanwhile; its wait status, or nullopt
  // (after killing it) when it did not end in time.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    auto deadline = Clock::now() + timeout;
    while (!status_) {
      int status = 0;
      if (wait4(child_, &status, WNOHANG, &usage_) == child_) {
        status_ = status;
        break;
      }
      if (Clock::now() >= deadline) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
        child_ = -1;
        return std::nullopt;
      }
      Pump(std::chrono::milliseconds(20));
    }
    while (Pump(std::chrono::milliseconds(0))) {
    }
    return status_;
  }

  std::size_t bytes_read() const { return screen_.bytes_written(); }

  // The processor time the program used, once it has ended.
  std::chrono::milliseconds cpu_time() const {
    auto milliseconds = [](const timeval& time) {
      return std::chrono::milliseconds(time.tv_sec * 1000 + time.tv_usec / 1000);
    };
    return milliseconds(usage_.ru_utime) + milliseconds(usage_.ru_stime);
  }

 private:
  // Reads what is there within `wait`; true when something was read.
  bool Pump(std::chrono::milliseconds wait) {
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return false;
    char buffer[4096];
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;
    screen_.Write(std::string_view(buffer, static_cast<std::size_t>(got)));
    return true;
  }

  VtermScreen screen_;
  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;
  termios initial_modes_{};
  std::optional<int> status_;
  rusage usage_{};
};

inline bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

}  // namespace meldix::testing
