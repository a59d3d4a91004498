#pragma once
// What the console needs of the host in place of the PC's keyboard and screen: a Keyboard that
// delivers keystrokes in the PC's form and a Display that shows the text screen (or, when
// standard output is not a terminal, writes a plain transcript). The real ones are HostKeyboard,
// ScreenDisplay and TranscriptDisplay; tests use scripted twins. Depends on text_screen.h and
// key_codes.h only.

#include <cstdint>
#include <optional>
#include <string_view>

#include "terminal/key_codes.h"
#include "terminal/text_screen.h"

namespace meldix::terminal {

// A keystroke as the PC's keyboard routine delivers it. `code` != 0: a character or one of the
// control codes of the cursor and editing keys (key_codes.h). `code` == key_code::kExtended: a
// key without a character (function keys, Alt combinations, PgUp, PgDn), and `scan` holds its
// PC scan code (scan_code::kF1, ...).
struct Key {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  bool operator==(const Key&) const = default;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Blocks until a keystroke is waiting (without busy waiting). Returns false when the input
  // has ended and no keystroke is left.
  virtual bool WaitForKey() = 0;
  // Removes and returns the next waiting keystroke in typing order; nullopt when none is
  // waiting. Does not block, beyond the short wait that tells a lone Esc from a sequence.
  virtual std::optional<Key> TakeKey() = 0;
  // Drops every keystroke typed ahead.
  virtual void DiscardTypeAhead() = 0;
};

class Display {
 public:
  virtual ~Display() = default;
  // The screen has changed. With `now` the program is about to wait for the user and the frame
  // is sent at once; otherwise it may be sent later, at a steady rate. Consumes the screen's
  // scroll records.
  virtual void Update(TextScreen& screen, bool now) = 0;
  // A row that the console has just left by ending a line or wrapping: its 80 character bytes.
  // Only a transcript writes it. Update and RowEnded may throw base::Failure when the output
  // cannot be written.
  virtual void RowEnded(std::string_view row_bytes) = 0;
  virtual void Beep() = 0;
  // The program is ending: its report and last frame follow. Output that cannot be written from
  // here on is given up without a failure, since nothing is left to report it to.
  virtual void EndOfRun() {}
};

}  // namespace meldix::terminal
