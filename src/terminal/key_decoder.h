#pragma once
// Turns the bytes a terminal (or redirected input) sends into the PC's keystrokes: the escape
// sequences of xterm, tmux, rxvt and the Linux console for cursor, editing and function keys,
// Alt as Esc followed by the key, and typed UTF-8 as code page 437 bytes. Pure: it keeps no
// clock; the caller says when no further byte came in time. Depends on terminal.h and base/cp437.h.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/terminal.h"

namespace meldix::terminal {

class KeyDecoder {
 public:
  // How long the caller waits for the rest of a sequence before it calls NoMoreBytes(): Esc
  // followed by a byte within this time is one key (Alt+key, or a sequence), a lone Esc after it
  // is the Esc key.
  static constexpr int kEscapeTimeoutMs = 50;
  // Parameter bytes kept of one sequence; no key's sequence has more.
  static constexpr std::size_t kLongestSequence = 16;

  // Decodes `bytes`, which arrived after every byte fed before. Complete keys queue up in order.
  void Feed(std::string_view bytes);
  // True while the bytes fed end inside a sequence (an Esc, a partial escape sequence or a
  // partial UTF-8 character) that further bytes would complete.
  bool WaitingForMore() const { return state_ != State::kGround; }
  // No further byte came within kEscapeTimeoutMs, or the input ended: a lone Esc becomes the Esc
  // key, Esc "[" and Esc "O" become Alt+[ and Alt+O, any other partial sequence is dropped.
  void NoMoreBytes();

  bool HasKey() const { return !keys_.empty(); }
  // The oldest decoded key, removed; nullopt when none is queued.
  std::optional<Key> TakeKey();
  // The oldest decoded key, left queued; nullopt when none is.
  std::optional<Key> PeekKey() const;
  // Drops the queued keys before the last `key` queued, which becomes the oldest. False, and
  // nothing dropped, when `key` is not queued.
  bool DropKeysBeforeLast(Key key);
  // Drops queued keys and any partial sequence.
  void Clear();

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxFunction, kUtf8 };

  void Ground(std::uint8_t byte);
  void Escape(std::uint8_t byte);
  void ControlSequence(std::uint8_t byte);
  void KeepSequenceByte(std::uint8_t byte);
  void SingleShift(std::uint8_t byte);
  void LinuxFunction(std::uint8_t byte);
  void Utf8Continuation(std::uint8_t byte);
  void Process(std::uint8_t byte);
  void Emit(Key key) { keys_.push_back(key); }
  void FinishCsi(std::uint8_t final_byte);
  void FinishSs3(std::uint8_t final_byte);

  State state_ = State::kGround;
  // Parameter and intermediate bytes of the sequence being read (kept short: a sequence that
  // runs on is still read to its end, then dropped as unknown).
  std::string sequence_;
  bool sequence_overflowed_ = false;
  // A CR was the last byte: a LF right after it belongs to the same Enter.
  bool after_carriage_return_ = false;
  // The bytes of the UTF-8 character being read, and how many it has in all.
  std::string utf8_;
  std::size_t utf8_length_ = 0;
  std::deque<Key> keys_;
};

}  // namespace meldix::terminal
