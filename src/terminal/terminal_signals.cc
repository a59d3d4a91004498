#include "terminal/terminal_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/ending_signals.h"
#include "terminal/stream_write.h"

namespace meldix::terminal {
namespace {

constexpr std::size_t kHandBackBytes = 256;

struct HandBackBytes {
  std::array<char, kHandBackBytes> bytes{};
  std::size_t length = 0;
};

// Written by the program, read by handlers: each part is complete before the atomic that
// publishes it is stored.
struct Published {
  std::atomic<int> input_fd{-1};
  termios found_modes{};
  termios raw_modes{};
  std::atomic<int> output_fd{-1};
  // Two buffers: the program fills the one not in use, then switches.
  std::array<HandBackBytes, 2> hand_back{};
  std::atomic<int> current_hand_back{0};
  std::atomic<bool> ended{false};
  std::atomic<std::uint32_t> window_changes{0};
  std::atomic<int> wake_fd{-1};
};
Published g_published;

static_assert(std::atomic<int>::is_always_lock_free, "signal handlers read these");
static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "signal handlers read these");

// Whether the program may act on the terminal `fd`: it is the terminal's foreground process
// group, or that cannot be told. A program stopped and continued in the background leaves the
// terminal to the shell.
bool InForeground(int fd) {
  const pid_t foreground = ::tcgetpgrp(fd);
  return foreground < 0 || foreground == ::getpgrp();
}

void HandBack() {
  const int output_fd = g_published.output_fd.load(std::memory_order_acquire);
  if (output_fd >= 0 && InForeground(output_fd)) {
    const HandBackBytes& hand_back = g_published.hand_back[static_cast<std::size_t>(
        g_published.current_hand_back.load(std::memory_order_acquire))];
    WriteWithin(output_fd, std::string_view(hand_back.bytes.data(), hand_back.length), 0);
  }
  const int input_fd = g_published.input_fd.load(std::memory_order_acquire);
  if (input_fd >= 0 && InForeground(input_fd)) {
    ::tcsetattr(input_fd, TCSANOW, &g_published.found_modes);
  }
}

void WindowChanged() {
  g_published.window_changes.fetch_add(1);
  const int fd = g_published.wake_fd.load();
  if (fd >= 0) {
    const char byte = 'w';
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
  }
}

void Continued() {
  if (g_published.ended.load()) return;
  const int input_fd = g_published.input_fd.load(std::memory_order_acquire);
  if (input_fd >= 0 && InForeground(input_fd)) {
    ::tcsetattr(input_fd, TCSANOW, &g_published.raw_modes);
  }
  WindowChanged();
}

void OnWindowChange(int) {
  const int saved_errno = errno;
  WindowChanged();
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  Continued();
  errno = saved_errno;
}

struct sigaction Action(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = base::SignalsHeldByHandlers();
  action.sa_flags = SA_RESTART;
  return action;
}

void OnStop(int) {
  const int saved_errno = errno;
  if (!g_published.ended.load()) HandBack();
  // Stopped as the default action stops: it is put in place and the signal let through. The
  // whole process group is stopped, as the terminal's suspend key stops it when the terminal
  // handles that key: when the program is not the group's leader (`bash -c "meldix; echo
  // after"`, `make run`), a parent that waits for it must stop too, or the shell that started
  // the group never sees a stopped job and the terminal stays with nobody reading it. In an
  // orphaned process group (no shell to continue it) the system drops the signal and the
  // program goes on.
  struct sigaction stop_by_default {};
  stop_by_default.sa_handler = SIG_DFL;
  sigemptyset(&stop_by_default.sa_mask);
  ::sigaction(SIGTSTP, &stop_by_default, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::kill(0, SIGTSTP);
  ::pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  // Continued.
  ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  const struct sigaction again = Action(OnStop);
  ::sigaction(SIGTSTP, &again, nullptr);
  Continued();
  errno = saved_errno;
}

}  // namespace

void PublishInputModes(int fd, const termios& found, const termios& raw) {
  g_published.found_modes = found;
  g_published.raw_modes = raw;
  g_published.input_fd.store(fd, std::memory_order_release);
}

void ForgetInputModes() { g_published.input_fd.store(-1); }

void PublishOutput(int fd) { g_published.output_fd.store(fd, std::memory_order_release); }

void PublishHandBackBytes(std::string_view bytes) {
  const int next = 1 - g_published.current_hand_back.load();
  HandBackBytes& target = g_published.hand_back[static_cast<std::size_t>(next)];
  target.length = std::min(bytes.size(), target.bytes.size());
  std::memcpy(target.bytes.data(), bytes.data(), target.length);
  g_published.current_hand_back.store(next, std::memory_order_release);
}

void ForgetOutput() { g_published.output_fd.store(-1); }

void HandBackOnSignal() noexcept {
  if (g_published.ended.exchange(true)) return;
  HandBack();
}

std::uint32_t WindowChanges() { return g_published.window_changes.load(); }

StopAndWindowSignals::StopAndWindowSignals() {
  if (::pipe2(wake_fds_.data(), O_CLOEXEC | O_NONBLOCK) != 0) wake_fds_ = {-1, -1};
  g_published.wake_fd.store(wake_fds_[1]);
  g_published.ended.store(false);
  const struct sigaction window_change = Action(OnWindowChange);
  ::sigaction(SIGWINCH, &window_change, &previous_window_change_);
  const struct sigaction continued = Action(OnContinue);
  ::sigaction(SIGCONT, &continued, &previous_continue_);
  ::sigaction(SIGTSTP, nullptr, &previous_stop_);
  stops_ = previous_stop_.sa_handler != SIG_IGN;
  if (stops_) {
    const struct sigaction stop = Action(OnStop);
    ::sigaction(SIGTSTP, &stop, nullptr);
  }
}

StopAndWindowSignals::~StopAndWindowSignals() {
  ::sigaction(SIGTSTP, &previous_stop_, nullptr);
  ::sigaction(SIGCONT, &previous_continue_, nullptr);
  ::sigaction(SIGWINCH, &previous_window_change_, nullptr);
  g_published.wake_fd.store(-1);
  for (int fd : wake_fds_) {
    if (fd >= 0) ::close(fd);
  }
}

void StopAndWindowSignals::Drain() {
  if (wake_fds_[0] < 0) return;
  std::array<char, 64> drained{};
  while (::read(wake_fds_[0], drained.data(), drained.size()) > 0) {
  }
}

void StopAndWindowSignals::Stop() {
  if (stops_) ::raise(SIGTSTP);
}

}  // namespace meldix::terminal
