#pragma once
// A console on the whole 25-row screen of a recording display, fed by a scripted keyboard, as the
// tests of the console and of everything above it start from. Depends on the console and the
// test twins of the terminal only; its users link meldix_console.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "support/fake_terminal.h"
#include "terminal/text_screen.h"

namespace meldix::testing {

// A recording display that also keeps a copy of each screen the program waits on, and can run an
// action once when the console ends a row: to change the directory under a running conversion at
// a chosen moment of its dialogue.
class HookedDisplay : public RecordingDisplay {
 public:
  // `action` runs once, on the first row ended from now on that begins with `prefix`.
  void OnRowEnded(std::string prefix, std::function<void()> action) {
    prefix_ = std::move(prefix);
    action_ = std::move(action);
  }

  void RowEnded(std::string_view row_bytes) override {
    RecordingDisplay::RowEnded(row_bytes);
    if (action_ && row_bytes.starts_with(prefix_)) std::exchange(action_, nullptr)();
  }
  void Update(terminal::TextScreen& screen, bool now) override {
    RecordingDisplay::Update(screen, now);
    if (now) frames_.push_back(screen);
  }

  // The screen as it stood each time the program was about to wait for a key.
  const std::vector<terminal::TextScreen>& frames() const { return frames_; }

 private:
  std::string prefix_;
  std::function<void()> action_;
  std::vector<terminal::TextScreen> frames_;
};

// `KeyboardType` is ScriptedKeyboard or a test's own kind of it.
template <typename KeyboardType = ScriptedKeyboard>
struct BasicConsoleFixture {
  // `typed` is what the user types, one keystroke a byte (see ScriptedKeyboard).
  explicit BasicConsoleFixture(std::string_view typed = "") {
    keyboard.Type(typed);
    console.SetView(1, 25);
    console.ClearView();
  }

  // Screen row `row` (1 to 25) as plain text, trailing blanks removed.
  std::string Row(int row) const { return TrimmedRow(console.screen(), row); }
  // Rows 1 to 25 the same way.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int row = 1; row <= terminal::TextScreen::kRows; ++row) rows.push_back(Row(row));
    return rows;
  }

  KeyboardType keyboard;
  HookedDisplay display;
  console::Console console{display, keyboard, {.interactive = false, .pause_before_key_ms = 0}};
};

using ConsoleFixture = BasicConsoleFixture<>;

}  // namespace meldix::testing
