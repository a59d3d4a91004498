#pragma once
// Test twins of the host's keyboard and display: a keyboard that replays a script of keystrokes
// and then reports the end of input, and a display that records what the program sent (frames,
// transcript rows, beeps) without a terminal. Depends on the terminal layer only.

#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal.h"
#include "terminal/text_screen.h"

namespace meldix::testing {

class ScriptedKeyboard : public terminal::Keyboard {
 public:
  ScriptedKeyboard() = default;
  // Every byte is one keystroke with that code; LF is taken as Enter (13), as redirected input.
  explicit ScriptedKeyboard(std::string_view typed) { Type(typed); }

  void Type(std::string_view typed) {
    for (char byte : typed) {
      auto code = static_cast<std::uint8_t>(byte);
      keys_.push_back(terminal::Key{code == '\n' ? std::uint8_t{13} : code, 0});
    }
  }
  void Press(terminal::Key key) { keys_.push_back(key); }
  // A key without a character, such as F1 (59) or PgUp (73).
  void PressExtended(std::uint8_t scan) { keys_.push_back(terminal::Key{0, scan}); }

  bool WaitForKey() override {
    ++waits_;
    return !keys_.empty();
  }
  std::optional<terminal::Key> TakeKey() override {
    if (keys_.empty()) return std::nullopt;
    terminal::Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void DiscardTypeAhead() override {
    ++discards_;
    keys_.clear();
  }

  std::size_t remaining() const { return keys_.size(); }
  int waits() const { return waits_; }
  int discards() const { return discards_; }

 private:
  std::deque<terminal::Key> keys_;
  int waits_ = 0;
  int discards_ = 0;
};

class RecordingDisplay : public terminal::Display {
 public:
  void Update(terminal::TextScreen& screen, bool now) override {
    screen.TakeScrolls();
    ++updates_;
    if (now) ++frames_now_;
  }
  void RowEnded(std::string_view row_bytes) override { rows_.emplace_back(row_bytes); }
  void Beep() override { ++beeps_; }

  // Transcript rows, trailing blanks removed.
  std::vector<std::string> TrimmedRows() const {
    std::vector<std::string> trimmed;
    for (const std::string& row : rows_) {
      std::size_t end = row.find_last_not_of(' ');
      trimmed.push_back(end == std::string::npos ? std::string() : row.substr(0, end + 1));
    }
    return trimmed;
  }
  const std::vector<std::string>& rows() const { return rows_; }
  int beeps() const { return beeps_; }
  int updates() const { return updates_; }
  int frames_now() const { return frames_now_; }

 private:
  std::vector<std::string> rows_;
  int beeps_ = 0;
  int updates_ = 0;
  int frames_now_ = 0;
};

// A screen row's 80 character bytes as a string, attributes apart.
inline std::string RowText(const terminal::TextScreen& screen, int row) {
  const std::array<char, terminal::TextScreen::kColumns> text = screen.RowCharacters(row);
  return std::string(text.begin(), text.end());
}

// A screen row as plain text with trailing blanks removed.
inline std::string TrimmedRow(const terminal::TextScreen& screen, int row) {
  std::string text = RowText(screen, row);
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace meldix::testing
