#pragma once
// What a program that draws pictures asks of the terminal it runs in: whether it draws sixel
// images (its primary device attributes), its foreground colour, its size in cells and pixels.
// The question is asked in raw mode with a short timeout, the terminal's modes are handed back
// on every way out (Ctrl-C and the ending signals included: such a signal removes the targets
// being written and ends the program with 128 + its number) and no answer is left in the input.
// Depends on base/ (the signals that end the program), POSIX and the standard library.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace meldix::terminal {

struct TerminalAnswers {
  bool complete = false;  // the device attributes answer came: everything asked is in
  bool sixel = false;     // the device attributes list sixel graphics (attribute 4)
  std::optional<std::array<std::uint8_t, 3>> foreground;  // red, green, blue
};

// The answers found in `bytes`, as terminals send them: OSC 10 with "rgb:R/G/B" (1 to 4 hex
// digits a component) ended by BEL or ST, and "ESC [ ? Ps ; ... c". Other bytes are skipped.
TerminalAnswers ParseTerminalAnswers(std::string_view bytes);

struct TerminalQuery {
  TerminalAnswers answers;
  bool interrupted = false;  // Ctrl-C was pressed while the program waited
};

// Asks the terminal that both `input_fd` and `output_fd` are (OSC 10 for the foreground, then
// the primary device attributes, which every terminal answers and so ends the wait) and waits
// for at most `timeout_ms`. Keys typed meanwhile are dropped with the answers.
// REQUIRES: both descriptors are the same terminal.
TerminalQuery QueryTerminal(int input_fd, int output_fd, int timeout_ms);

struct TerminalSize {
  int columns = 0;            // 0: not known
  int cell_width_pixels = 0;  // 0: the terminal does not say
};
TerminalSize SizeOfTerminal(int fd);

}  // namespace meldix::terminal
