#include "terminal/posix_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "base/ending_signals.h"
#include "base/cp437.h"

namespace meldix::terminal {
namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds(30);
constexpr std::size_t kTranscriptBlockBytes = 64 * 1024;
constexpr unsigned kRowsBetweenClockChecks = 32;

// The screen's rows down to the cursor's as plain lines (glyphs, trailing blanks removed) on a
// cleared terminal, the cursor left at the start of its own row.
std::string PlainText(const TextScreen& screen) {
  std::string text = "\x1b[H\x1b[2J";
  for (int row = 1; row < screen.cursor_row; ++row) {
    const std::array<char, TextScreen::kColumns> cells = screen.RowCharacters(row);
    std::string_view line(cells.data(), cells.size());
    while (!line.empty() && (line.back() == ' ' || line.back() == '\0')) line.remove_suffix(1);
    base::AppendGlyphsUtf8(text, line);
    text += "\r\n";
  }
  return text;
}

// Everything a signal handler needs, prepared in advance: a handler may only make
// async-signal-safe calls, so it writes ready-made bytes and restores saved modes.
struct RestoreBytes {
  std::array<char, 128> bytes{};
  std::size_t length = 0;
};

struct SignalState {
  std::atomic<bool> restored{true};
  std::atomic<int> output_fd{-1};  // -1: output is no terminal, nothing to send
  std::atomic<int> input_fd{-1};   // -1: no input modes to restore
  termios saved_modes{};
  std::array<RestoreBytes, 2> restore_bytes{};
  std::atomic<int> current_bytes{0};
  std::atomic<int> wake_write_fd{-1};
};
SignalState g_signal_state;

// SIGPIPE too: a transcript whose reader went away ends the program as it would by default,
// but without leaving half-written targets.
constexpr std::array<int, 5> kEndingSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGPIPE};
constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::array<struct sigaction, kEndingSignals.size()> g_previous_ending{};
std::array<struct sigaction, kCrashSignals.size()> g_previous_crash{};
struct sigaction g_previous_window_change {};

void WriteAllFromSignal(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t written = ::write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

void RestoreFromSignal() {
  if (g_signal_state.restored.exchange(true)) return;
  int output_fd = g_signal_state.output_fd.load();
  if (output_fd >= 0) {
    const RestoreBytes& restore =
        g_signal_state.restore_bytes[static_cast<std::size_t>(g_signal_state.current_bytes.load())];
    WriteAllFromSignal(output_fd, restore.bytes.data(), restore.length);
  }
  int input_fd = g_signal_state.input_fd.load();
  if (input_fd >= 0) ::tcsetattr(input_fd, TCSANOW, &g_signal_state.saved_modes);
}

void OnEndingSignal(int signal_number) {
  RestoreFromSignal();
  base::RemovePendingTargetsOnSignal();
  ::_exit(128 + signal_number);
}

void OnCrashSignal(int signal_number) {
  RestoreFromSignal();
  base::RemovePendingTargetsOnSignal();
  // SA_RESETHAND has put the default action back; the signal raised again is blocked until
  // this handler returns and then takes that action (a core dump where the system makes one).
  ::raise(signal_number);
}

void OnWindowChange(int) {
  int saved_errno = errno;
  int fd = g_signal_state.wake_write_fd.load();
  if (fd >= 0) {
    char byte = 'w';
    [[maybe_unused]] ssize_t ignored = ::write(fd, &byte, 1);
  }
  errno = saved_errno;
}

void Install(int signal_number, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // A second ending signal waits while the first hands the terminal back.
  for (int ending : kEndingSignals) sigaddset(&action.sa_mask, ending);
  action.sa_flags = flags;
  ::sigaction(signal_number, &action, previous);
}

std::int64_t MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return std::max<std::int64_t>(0, remaining.count());
}

}  // namespace

HostTerminal::HostTerminal(int input_fd, int output_fd)
    : input_fd_(input_fd),
      output_fd_(output_fd),
      input_is_terminal_(::isatty(input_fd) == 1),
      output_is_terminal_(::isatty(output_fd) == 1) {
  if (::pipe2(wake_fds_.data(), O_CLOEXEC | O_NONBLOCK) != 0) wake_fds_ = {-1, -1};
  g_signal_state.wake_write_fd.store(wake_fds_[1]);

  if (input_is_terminal_ && ::tcgetattr(input_fd_, &saved_modes_) == 0) {
    termios raw = saved_modes_;
    // ISIG and IXON off: Ctrl-C, Ctrl-Z, Ctrl-\ and Ctrl-S reach the program as keys. CR is
    // not turned into LF, so the decoder sees what the terminal sent.
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT |
                                          INPCK | PARMRK);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    g_signal_state.saved_modes = saved_modes_;
    g_signal_state.input_fd.store(input_fd_);
    raw_mode_ = ::tcsetattr(input_fd_, TCSANOW, &raw) == 0;
    if (!raw_mode_) g_signal_state.input_fd.store(-1);
  }
  if (output_is_terminal_) {
    QuerySize();
    PublishRestoreBytes();
    g_signal_state.output_fd.store(output_fd_);
  }
  g_signal_state.restored.store(false);

  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    Install(kEndingSignals[i], OnEndingSignal, 0, &g_previous_ending[i]);
  }
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    Install(kCrashSignals[i], OnCrashSignal, static_cast<int>(SA_RESETHAND), &g_previous_crash[i]);
  }
  if (output_is_terminal_) {
    Install(SIGWINCH, OnWindowChange, SA_RESTART, &g_previous_window_change);
  }
}

HostTerminal::~HostTerminal() {
  Restore();
  if (output_is_terminal_) ::sigaction(SIGWINCH, &g_previous_window_change, nullptr);
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
    ::sigaction(kCrashSignals[i], &g_previous_crash[i], nullptr);
  }
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    ::sigaction(kEndingSignals[i], &g_previous_ending[i], nullptr);
  }
  g_signal_state.wake_write_fd.store(-1);
  g_signal_state.output_fd.store(-1);
  g_signal_state.input_fd.store(-1);
  for (int fd : wake_fds_) {
    if (fd >= 0) ::close(fd);
  }
}

void HostTerminal::Restore() {
  if (restored_) return;
  FlushPendingFrame();
  FlushTranscript();
  if (output_is_terminal_) WriteAll(renderer_.RestoreSequence());
  // A terminal too small for the screen showed only the notice: the last screen (the closing
  // notice, a fatal report) is written out plainly instead, so that it stays after the end.
  if (output_is_terminal_ && renderer_.too_small() && screen_) WriteAll(PlainText(*screen_));
  // TCSADRAIN: the bytes above reach the terminal under the modes they were written in.
  if (raw_mode_) ::tcsetattr(input_fd_, TCSADRAIN, &saved_modes_);
  restored_ = true;
  g_signal_state.restored.store(true);
}

bool HostTerminal::WaitForKey() {
  FlushPendingFrame();
  while (true) {
    if (decoder_.HasKey()) return true;
    if (input_ended_) return false;
    if (decoder_.WaitingForMore()) {
      SettleSequence();
    } else {
      ReadInput(-1);
    }
  }
}

std::optional<Key> HostTerminal::TakeKey() {
  if (!decoder_.HasKey() && !input_ended_) ReadInput(0);
  if (!decoder_.HasKey()) SettleSequence();
  return decoder_.TakeKey();
}

void HostTerminal::DiscardTypeAhead() {
  if (!input_is_terminal_) return;
  ::tcflush(input_fd_, TCIFLUSH);
  decoder_.Clear();
}

bool HostTerminal::ReadInput(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    std::array<pollfd, 2> fds{};
    nfds_t count = 0;
    if (!input_ended_) fds[count++] = pollfd{input_fd_, POLLIN, 0};
    if (wake_fds_[0] >= 0) fds[count++] = pollfd{wake_fds_[0], POLLIN, 0};
    if (count == 0) return false;
    int wait_ms = timeout_ms < 0 ? -1 : static_cast<int>(MillisecondsUntil(deadline));
    int ready = ::poll(fds.data(), count, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      input_ended_ = true;
      decoder_.NoMoreBytes();
      return false;
    }
    if (ready == 0) return false;
    bool happened = false;
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == wake_fds_[0]) {
        HandleResize();
        happened = true;
        continue;
      }
      std::array<char, 4096> buffer{};
      ssize_t got = ::read(input_fd_, buffer.data(), buffer.size());
      if (got > 0) {
        decoder_.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        happened = true;
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        // End of the input, or a terminal that hung up: no further keys.
        input_ended_ = true;
        decoder_.NoMoreBytes();
        happened = true;
      }
    }
    if (happened) return true;
  }
}

void HostTerminal::SettleSequence() {
  auto timeout = std::chrono::milliseconds(KeyDecoder::kEscapeTimeoutMs);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (decoder_.WaitingForMore() && !input_ended_) {
    std::int64_t remaining_ms = MillisecondsUntil(deadline);
    if (remaining_ms == 0) break;
    // Each byte that comes gives the next one the full time again.
    if (ReadInput(static_cast<int>(remaining_ms))) {
      deadline = std::chrono::steady_clock::now() + timeout;
    }
  }
  if (decoder_.WaitingForMore()) decoder_.NoMoreBytes();
}

void HostTerminal::HandleResize() {
  std::array<char, 64> drained{};
  while (::read(wake_fds_[0], drained.data(), drained.size()) > 0) {
  }
  if (!output_is_terminal_ || restored_) return;
  QuerySize();
  pending_scrolls_.clear();
  SendFrame();
}

void HostTerminal::QuerySize() {
  winsize size{};
  if (::ioctl(output_fd_, TIOCGWINSZ, &size) == 0) {
    renderer_.Resize(size.ws_row, size.ws_col);
  } else {
    renderer_.Resize(0, 0);
  }
}

void HostTerminal::Update(TextScreen& screen, bool now) {
  if (!output_is_terminal_ || restored_) {
    screen.ForgetScrolls();
    if (now) FlushTranscript();
    return;
  }
  std::vector<ScrollRecord> scrolls = screen.TakeScrolls();
  pending_scrolls_.insert(pending_scrolls_.end(), scrolls.begin(), scrolls.end());
  screen_ = screen;
  frame_pending_ = true;
  if (now || std::chrono::steady_clock::now() - last_frame_ >= kFrameInterval) SendFrame();
}

void HostTerminal::SendFrame() {
  frame_pending_ = false;
  if (!screen_) return;
  std::string bytes = renderer_.Frame(*screen_, pending_scrolls_);
  pending_scrolls_.clear();
  last_frame_ = std::chrono::steady_clock::now();
  WriteAll(bytes);
  PublishRestoreBytes();
}

void HostTerminal::FlushPendingFrame() {
  if (frame_pending_) SendFrame();
}

void HostTerminal::RowEnded(std::string_view row_bytes) {
  if (output_is_terminal_) return;
  // Byte 0 shows as a blank, so it is trimmed with the blanks.
  std::size_t length = row_bytes.size();
  while (length > 0 && (row_bytes[length - 1] == ' ' || row_bytes[length - 1] == '\0')) --length;
  base::AppendGlyphsUtf8(transcript_, row_bytes.substr(0, length));
  transcript_ += '\n';
  // Sent in blocks, and at least at the frame rate so that a log being followed stays current.
  // The clock is looked at every few rows only: a conversion ends thousands of rows a second.
  if (transcript_.size() >= kTranscriptBlockBytes ||
      (++rows_since_clock_check_ % kRowsBetweenClockChecks == 0 &&
       std::chrono::steady_clock::now() - last_transcript_flush_ >= kFrameInterval)) {
    FlushTranscript();
  }
}

void HostTerminal::FlushTranscript() {
  last_transcript_flush_ = std::chrono::steady_clock::now();
  if (transcript_.empty()) return;
  WriteAll(transcript_);
  transcript_.clear();
}

void HostTerminal::Beep() {
  if (!output_is_terminal_ || restored_) return;
  FlushPendingFrame();
  WriteAll("\a");
}

void HostTerminal::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(output_fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd writable{output_fd_, POLLOUT, 0};
        ::poll(&writable, 1, 100);
        continue;
      }
      // The terminal is gone (hung up or closed); what it would have shown has no reader.
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void HostTerminal::PublishRestoreBytes() {
  std::string bytes = renderer_.RestoreSequence();
  int next = 1 - g_signal_state.current_bytes.load();
  RestoreBytes& target = g_signal_state.restore_bytes[static_cast<std::size_t>(next)];
  target.length = std::min(bytes.size(), target.bytes.size());
  std::memcpy(target.bytes.data(), bytes.data(), target.length);
  g_signal_state.current_bytes.store(next);
}

}  // namespace meldix::terminal
