#pragma once
// The real host terminal: the keyboard and display of a POSIX terminal (or the plain streams
// that stand in for them when input or output is redirected). Raw mode with the terminal's
// signal keys and flow control off, keys decoded as they arrive, frames rendered at a steady
// rate, and the terminal handed back on every way out, signals included. Depends on the
// rest of the terminal layer and base/ only.

#include <termios.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.h"
#include "terminal/renderer.h"
#include "terminal/terminal.h"
#include "terminal/text_screen.h"

namespace meldix::terminal {

// Input that is a terminal is read in raw mode (Ctrl-C and Ctrl-S are keys); input that is not
// is read as it is, and its end is the end of the keys. Output that is a terminal shows the
// screen; output that is not receives a transcript: every row the console ends as its glyphs in
// UTF-8, trailing blanks removed, one "\n" each, and never an escape sequence.
//
// While it lives, SIGTERM, SIGHUP, SIGQUIT, SIGINT and SIGPIPE hand the terminal back, remove
// the targets being written and end the process with 128 + the signal's number; SIGSEGV,
// SIGBUS, SIGFPE, SIGILL and SIGABRT do the same and then take their default action.
// REQUIRES: at most one HostTerminal at a time.
class HostTerminal : public Keyboard, public Display {
 public:
  HostTerminal(int input_fd, int output_fd);
  ~HostTerminal() override;
  HostTerminal(const HostTerminal&) = delete;
  HostTerminal& operator=(const HostTerminal&) = delete;

  // Both input and output are terminals: a person is at the keyboard.
  bool interactive() const { return input_is_terminal_ && output_is_terminal_; }

  // Sends a frame still pending, then blocks (in poll, never spinning) until a keystroke is
  // decoded. A resize of the window meanwhile redraws the screen. False once the input has
  // ended and no keystroke is left.
  bool WaitForKey() override;
  std::optional<Key> TakeKey() override;
  // At a terminal: drops every key typed and not yet taken. Redirected input holds no type-ahead
  // (its bytes are the keys that follow), so nothing is dropped there.
  void DiscardTypeAhead() override;

  void Update(TextScreen& screen, bool now) override;
  void RowEnded(std::string_view row_bytes) override;
  void Beep() override;

  // Hands the terminal back as it was found: a pending frame sent, input modes restored, colours
  // and cursor shape reset, the cursor shown where the screen's cursor is (the screen stays:
  // no alternate screen is used). Idempotent; the destructor calls it.
  void Restore();

 private:
  // Waits for input (or a resize) for at most `timeout_ms` (-1: no limit) and feeds what came
  // to the decoder. Returns false when the time ran out with nothing read.
  bool ReadInput(int timeout_ms);
  // Reads the rest of an escape sequence or UTF-8 character, if one is pending, for at most the
  // decoder's timeout, then lets the decoder settle it.
  void SettleSequence();
  void HandleResize();
  void QuerySize();
  void SendFrame();
  void FlushPendingFrame();
  void WriteAll(std::string_view bytes);
  // Writes out the transcript rows gathered so far.
  void FlushTranscript();
  void PublishRestoreBytes();

  int input_fd_;
  int output_fd_;
  bool input_is_terminal_;
  bool output_is_terminal_;
  bool raw_mode_ = false;
  termios saved_modes_{};
  bool input_ended_ = false;
  bool restored_ = false;
  KeyDecoder decoder_;
  // The self-pipe a window change writes to, so that poll() wakes up for it.
  std::array<int, 2> wake_fds_{-1, -1};

  Renderer renderer_;
  // The screen as last handed to Update, and the scrolls it made since the last frame sent.
  std::optional<TextScreen> screen_;
  std::vector<ScrollRecord> pending_scrolls_;
  bool frame_pending_ = false;
  std::chrono::steady_clock::time_point last_frame_{};
  // Transcript rows not yet written: they go out in blocks, when the program waits for a key,
  // at the frame rate and when the terminal is handed back.
  std::string transcript_;
  std::chrono::steady_clock::time_point last_transcript_flush_{};
  unsigned rows_since_clock_check_ = 0;
};

}  // namespace meldix::terminal
