#include "terminal/host_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>

namespace meldix::terminal {
namespace {

std::int64_t MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return std::max<std::int64_t>(0, remaining.count());
}

// The suspend key of `modes` when it is a control key that no PC key needs (Ctrl-Z, as a rule);
// 0 otherwise.
std::uint8_t SuspendKey(const termios& modes) {
  const cc_t key = modes.c_cc[VSUSP];
  if (key == _POSIX_VDISABLE || key == 0 || key >= 32) return 0;
  for (std::uint8_t taken : {key_code::kBackspace, key_code::kTab, std::uint8_t{'\n'},
                             key_code::kEnter, key_code::kEscape, key_code::kCtrlC}) {
    if (key == taken) return 0;
  }
  return static_cast<std::uint8_t>(key);
}

}  // namespace

HostKeyboard::HostKeyboard(int input_fd)
    : input_fd_(input_fd), is_terminal_(::isatty(input_fd) == 1) {
  if (!is_terminal_ || ::tcgetattr(input_fd_, &found_modes_) != 0) return;
  termios raw = found_modes_;
  // ISIG and IXON off: Ctrl-C, Ctrl-Z, Ctrl-\ and Ctrl-S reach the program as keys. CR is not
  // turned into LF, so the decoder sees what the terminal sent. Output modes stay as found.
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT |
                                        INPCK | PARMRK);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  PublishInputModes(input_fd_, found_modes_, raw);
  raw_mode_ = ::tcsetattr(input_fd_, TCSANOW, &raw) == 0;
  if (!raw_mode_) ForgetInputModes();
  if (signals_.stops()) suspend_key_ = SuspendKey(found_modes_);
}

HostKeyboard::~HostKeyboard() { Restore(); }

void HostKeyboard::Restore() {
  if (!raw_mode_) return;
  ForgetInputModes();
  // The output modes are the same in raw mode, so nothing sent before needs to drain first (and
  // a terminal that is not read cannot hold the end up).
  ::tcsetattr(input_fd_, TCSANOW, &found_modes_);
  raw_mode_ = false;
}

bool HostKeyboard::KeyReady() {
  while (suspend_key_ != 0 && decoder_.PeekKey() == Key{suspend_key_, 0}) {
    decoder_.TakeKey();
    signals_.Stop();
  }
  if (!decoder_.HasKey()) return false;
  if (input_ended_ || watcher_ == nullptr || !watcher_->ScreenHidden()) return true;
  return decoder_.DropKeysBeforeLast(Key{key_code::kCtrlC, 0});
}

void HostKeyboard::TellTypeAhead() {
  if (watcher_ != nullptr) watcher_->TypeAhead(decoder_.HasKey());
}

bool HostKeyboard::WaitForKey() {
  while (true) {
    if (KeyReady()) return true;
    if (input_ended_) return false;
    if (decoder_.WaitingForMore()) {
      SettleSequence();
    } else {
      if (watcher_ != nullptr) watcher_->BeforeWaiting();
      ReadInput(-1);
    }
  }
}

std::optional<Key> HostKeyboard::TakeKey() {
  if (!decoder_.HasKey() && !input_ended_) ReadInput(0);
  if (!decoder_.HasKey()) SettleSequence();
  std::optional<Key> key;
  if (KeyReady()) key = decoder_.TakeKey();
  TellTypeAhead();
  return key;
}

void HostKeyboard::DiscardTypeAhead() {
  if (!is_terminal_) return;
  ::tcflush(input_fd_, TCIFLUSH);
  decoder_.Clear();
  TellTypeAhead();
}

bool HostKeyboard::ReadInput(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    std::array<pollfd, 2> fds{};
    nfds_t count = 0;
    if (!input_ended_) fds[count++] = pollfd{input_fd_, POLLIN, 0};
    if (signals_.wake_fd() >= 0) fds[count++] = pollfd{signals_.wake_fd(), POLLIN, 0};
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
      if (fds[i].fd == signals_.wake_fd()) {
        signals_.Drain();
        if (watcher_ != nullptr) watcher_->WindowMayHaveChanged();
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

void HostKeyboard::SettleSequence() {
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

}  // namespace meldix::terminal
