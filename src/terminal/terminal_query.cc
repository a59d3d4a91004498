/*
 * Asks the terminal for its text colour and its features by escape sequences, and reads its size
 * from the system. QueryTerminal switches the input to modes in which the answers can be read
 * unseen, gathers bytes until ParseTerminalAnswers finds the closing answer or time runs out, then
 * puts the modes back. Meanwhile the ending signals lead to RestoreAndEnd, which finds the modes
 * in the globals. These hold one set of modes, so two queries must not overlap.
 */
#include "terminal/terminal_query.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "base/ending_signals.h"

namespace meldix::terminal {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "rgb:RRRR/GGGG/BBBB" (1-4 digits a component) as 8-bit components.
std::optional<std::array<std::uint8_t, 3>> ParseRgb(std::string_view text) {
  if (!text.starts_with("rgb:")) return std::nullopt;
  text.remove_prefix(4);
  std::array<std::uint8_t, 3> colour{};
  for (std::size_t component = 0; component < 3; ++component) {
    std::size_t digits = 0;
    unsigned value = 0;
    while (digits < text.size() && HexDigit(text[digits]) >= 0) {
      value = value * 16 + static_cast<unsigned>(HexDigit(text[digits]));
      ++digits;
    }
    // A long run of digits may have overflowed the value, but it is refused here before the value
    // is used.
    if (digits == 0 || digits > 4) return std::nullopt;
    const unsigned maximum = (1u << (4 * digits)) - 1;
    // Scales to 0 to 255 with rounding, whatever the number of digits: "8" gives (8 * 255 + 7) /
    // 15 = 136, "8000" gives 128 and "ffff" 255.
    colour[component] = static_cast<std::uint8_t>((value * 255 + maximum / 2) / maximum);
    text.remove_prefix(digits);
    if (component < 2) {
      if (text.empty() || text.front() != '/') return std::nullopt;
      text.remove_prefix(1);
    }
  }
  return colour;
}

// The modes to hand back when a signal ends the program while it waits.
termios g_saved_modes{};
// The input whose modes must be put back, or -1 while there is nothing to restore.
volatile sig_atomic_t g_modes_fd = -1;
constexpr auto& kEndingSignals = base::kEndingSignals;
struct sigaction g_previous[std::size(kEndingSignals)];

// Ends the program as every ending signal does: targets removed, 128 + the signal's number.
void RestoreAndEnd(int signal_number) {
  base::MarkProgramEnding();
  base::RemovePendingTargetsOnSignal();
  const int fd = g_modes_fd;
  if (fd >= 0) {
    ::tcflush(fd, TCIFLUSH);
    ::tcsetattr(fd, TCSANOW, &g_saved_modes);
  }
  ::_exit(128 + signal_number);
}

}  // namespace

TerminalAnswers ParseTerminalAnswers(std::string_view bytes) {
  TerminalAnswers answers;
  std::size_t i = 0;
  while ((i = bytes.find('\x1b', i)) != std::string_view::npos) {
    std::string_view rest = bytes.substr(i);
    if (rest.starts_with("\x1b]10;")) {
      std::size_t end = rest.find_first_of("\x07\x1b", 5);
      // The answer has not fully arrived. The caller parses everything again when more bytes come.
      if (end == std::string_view::npos) break;
      if (auto colour = ParseRgb(rest.substr(5, end - 5))) answers.foreground = colour;
      i += end;
      // The colour answer ends either with BEL, one byte, or with ESC and a backslash, two bytes.
      if (rest[end] == '\x07')
        ++i;
      else
        i += rest.substr(end).starts_with("\x1b\\") ? 2 : 1;
      continue;
    }
    if (rest.starts_with("\x1b[?")) {
      std::size_t end = 3;
      while (end < rest.size() && ((rest[end] >= '0' && rest[end] <= '9') || rest[end] == ';')) {
        ++end;
      }
      if (end < rest.size() && rest[end] == 'c') {
        // The feature request is sent last, so its answer tells that no colour answer is still to
        // be expected.
        answers.complete = true;
        std::string_view list = rest.substr(3, end - 3);
        while (!list.empty()) {
          std::size_t semicolon = list.find(';');
          // Whole items are compared, so 4 (sixel graphics) is not found within 64. For the last
          // item the position is npos and the rest of the list is taken.
          if (list.substr(0, semicolon) == "4") answers.sixel = true;
          if (semicolon == std::string_view::npos) break;
          list.remove_prefix(semicolon + 1);
        }
        i += end + 1;
        continue;
      }
    }
    ++i;
  }
  return answers;
}

TerminalQuery QueryTerminal(int input_fd, int output_fd, int timeout_ms) {
  TerminalQuery query;
  termios saved{};
  if (::tcgetattr(input_fd, &saved) != 0) return query;
  termios raw = saved;
  // Answers end without a newline, so line mode would hold them back, and echo would show them.
  // Without ISIG, Ctrl-C arrives as byte 3 and is looked for below.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  // A read returns at once with what is there; the waiting is left to poll.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;

  // The modes are stored before the descriptor is set and the handlers are installed, so a signal
  // never finds them half ready.
  g_saved_modes = saved;
  g_modes_fd = input_fd;
  for (std::size_t k = 0; k < std::size(kEndingSignals); ++k) {
    struct sigaction action {};
    action.sa_handler = &RestoreAndEnd;
    sigemptyset(&action.sa_mask);
    ::sigaction(kEndingSignals[k], &action, &g_previous[k]);
  }
  if (::tcsetattr(input_fd, TCSANOW, &raw) == 0) {
    static constexpr std::string_view kQuestion = "\x1b]10;?\x1b\\\x1b[c";
    std::size_t sent = 0;
    while (sent < kQuestion.size()) {
      ssize_t written = ::write(output_fd, kQuestion.data() + sent, kQuestion.size() - sent);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;
      sent += static_cast<std::size_t>(written);
    }
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // A question that was not sent whole is not waited for.
    while (sent == kQuestion.size() && !query.answers.complete && !query.interrupted) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd wait{input_fd, POLLIN, 0};
      const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
      // The time left is worked out anew, so interruptions do not lengthen the wait.
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      char buffer[256];
      const ssize_t got = ::read(input_fd, buffer, sizeof buffer);
      if (got <= 0) break;
      received.append(buffer, static_cast<std::size_t>(got));
      query.answers = ParseTerminalAnswers(received);
      // Ctrl-C outside an answer (answers hold no byte 3).
      if (received.find('\x03') != std::string::npos) query.interrupted = true;
    }
    // Whatever came with or after the answers is not for the shell either.
    ::tcflush(input_fd, TCIFLUSH);
  }
  ::tcsetattr(input_fd, TCSANOW, &saved);
  // Cleared once the modes are back, before the former handlers return.
  g_modes_fd = -1;
  for (std::size_t k = 0; k < std::size(kEndingSignals); ++k) {
    ::sigaction(kEndingSignals[k], &g_previous[k], nullptr);
  }
  return query;
}

TerminalSize SizeOfTerminal(int fd) {
  TerminalSize size;
  winsize window{};
  if (::ioctl(fd, TIOCGWINSZ, &window) == 0 && window.ws_col > 0) {
    size.columns = window.ws_col;
    // 805 pixels over 80 columns give 10, the remainder dropped. A terminal that reports no pixel
    // width leaves the field at its default.
    if (window.ws_xpixel > 0) size.cell_width_pixels = window.ws_xpixel / window.ws_col;
  }
  return size;
}

}  // namespace meldix::terminal
