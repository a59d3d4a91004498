#pragma once
// The real display when standard output is a terminal: the text screen drawn through the
// renderer, a frame when the program is about to wait for the user and otherwise at a steady
// rate (never one a character, nor one a key of a paste), bells sounded between two frames sent
// as one, the screen drawn again whole after a resize or a continue, and the terminal handed back
// on every way out. Depends on the rest of the terminal layer only.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "terminal/host_keyboard.h"
#include "terminal/renderer.h"
#include "terminal/terminal.h"
#include "terminal/text_screen.h"

namespace meldix::terminal {

class ScreenDisplay : public Display, public KeyboardWatcher {
 public:
  // Shows the screen on the terminal `output_fd`, whose keyboard is `keyboard` (watched from
  // here on). REQUIRES: `keyboard` outlives the display.
  ScreenDisplay(int output_fd, HostKeyboard& keyboard);
  ~ScreenDisplay() override;
  ScreenDisplay(const ScreenDisplay&) = delete;
  ScreenDisplay& operator=(const ScreenDisplay&) = delete;

  // With `now` the frame goes out at once, unless keys typed ahead are waiting: then it goes
  // out when they run out or at the steady rate.
  void Update(TextScreen& screen, bool now) override;
  // A terminal shows rows; it keeps no transcript of them.
  void RowEnded(std::string_view) override {}
  void Beep() override;

  void BeforeWaiting() override;
  void TypeAhead(bool keys_waiting) override { keys_waiting_ = keys_waiting; }
  void WindowMayHaveChanged() override;
  bool ScreenHidden() const override { return renderer_.too_small(); }

  // Hands the terminal back as it was found: what is pending sent, colours and cursor shape
  // reset, the cursor shown where the screen's cursor is (the screen stays: no alternate screen
  // is used). Idempotent; the destructor calls it. The keyboard's modes follow separately.
  void Restore();

 private:
  void QuerySize();
  void SendFrame();
  void WriteAll(std::string_view bytes);

  int output_fd_;
  HostKeyboard& keyboard_;
  Renderer renderer_;
  // The screen as last handed to Update, and the scrolls it made since the last frame sent.
  std::optional<TextScreen> screen_;
  std::vector<ScrollRecord> pending_scrolls_;
  bool frame_pending_ = false;
  bool bell_pending_ = false;
  bool keys_waiting_ = false;
  bool restored_ = false;
  std::uint32_t window_changes_seen_ = 0;
  std::chrono::steady_clock::time_point last_frame_{};
};

}  // namespace meldix::terminal
