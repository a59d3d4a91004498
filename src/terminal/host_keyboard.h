#pragma once
// The real keyboard: standard input as the PC's keyboard. A terminal is read in raw mode with
// its signal keys and flow control off (Ctrl-C and Ctrl-S are keys); its suspend key (Ctrl-Z)
// stops the program where the shell has job control. Redirected input is read as it is, and its
// end is the end of the keys. The keyboard's wait is the program's only wait, so it also wakes
// for window changes and continues and lets the screen display know. Depends on the rest of the
// terminal layer and base/ only.

#include <termios.h>

#include <optional>

#include "terminal/key_decoder.h"
#include "terminal/terminal.h"
#include "terminal/terminal_signals.h"

namespace meldix::terminal {

// What the keyboard tells the display that shares its terminal, and asks of it.
class KeyboardWatcher {
 public:
  virtual ~KeyboardWatcher() = default;
  // The keyboard is about to block: a frame held back goes out now.
  virtual void BeforeWaiting() = 0;
  // Whether keystrokes typed ahead are waiting: while they are, a frame asked for at once may
  // wait for them (a paste draws a few frames, not one a key).
  virtual void TypeAhead(bool keys_waiting) = 0;
  // The window may have changed size, or the program has continued after a stop.
  virtual void WindowMayHaveChanged() = 0;
  // The screen is hidden behind the notice of a window too small for it: keys wait.
  virtual bool ScreenHidden() const = 0;
};

// REQUIRES: at most one HostKeyboard at a time.
class HostKeyboard : public Keyboard {
 public:
  explicit HostKeyboard(int input_fd);
  ~HostKeyboard() override;
  HostKeyboard(const HostKeyboard&) = delete;
  HostKeyboard& operator=(const HostKeyboard&) = delete;

  bool is_terminal() const { return is_terminal_; }
  // The display to tell; nullptr for none. REQUIRES: it outlives the keyboard or is unwatched.
  void Watch(KeyboardWatcher* watcher) { watcher_ = watcher; }

  // Blocks (in poll, never spinning) until a keystroke is decoded. While the screen is hidden
  // the keys wait, except Ctrl-C, which comes at once in place of the keys typed blind before it
  // (so that a break still breaks). False once the input has ended and no keystroke is left.
  bool WaitForKey() override;
  std::optional<Key> TakeKey() override;
  // At a terminal: drops every key typed and not yet taken. Redirected input holds no type-ahead
  // (its bytes are the keys that follow), so nothing is dropped there.
  void DiscardTypeAhead() override;

  // Gives the terminal back its modes (after the display's last bytes have reached it).
  // Idempotent; the destructor calls it.
  void Restore();

 private:
  // Waits for input (or a wake) for at most `timeout_ms` (-1: no limit) and feeds what came to
  // the decoder. Returns false when the time ran out with nothing read.
  bool ReadInput(int timeout_ms);
  // Reads the rest of an escape sequence or UTF-8 character, if one is pending, for at most the
  // decoder's timeout, then lets the decoder settle it.
  void SettleSequence();
  // Acts on the suspend key at the front of the queue; true when the next key may be taken.
  bool KeyReady();
  void TellTypeAhead();

  int input_fd_;
  bool is_terminal_;
  bool raw_mode_ = false;
  termios found_modes_{};
  // The byte of the terminal's suspend key (0: none, or no job control).
  std::uint8_t suspend_key_ = 0;
  bool input_ended_ = false;
  KeyDecoder decoder_;
  StopAndWindowSignals signals_;
  KeyboardWatcher* watcher_ = nullptr;
};

}  // namespace meldix::terminal
