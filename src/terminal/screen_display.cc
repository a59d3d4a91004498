#include "terminal/screen_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <string>

#include "base/cp437.h"
#include "terminal/stream_write.h"
#include "terminal/terminal_signals.h"

namespace meldix::terminal {
namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds(30);

// The screen's rows down to the cursor's as plain lines (glyphs, trailing blanks removed) on a
// cleared terminal, the cursor left at the start of its own row.
std::string PlainText(const TextScreen& screen) {
  std::string text = "\x1b[H\x1b[2J";
  for (int row = 1; row < screen.cursor_row; ++row) {
    const std::array<char, TextScreen::kColumns> cells = screen.RowCharacters(row);
    std::string_view line(cells.data(), cells.size());
    while (!line.empty() && (line.back() == ' ' || line.back() == '\0')) line.remove_suffix(1);
    base::AppendGlyphsUtf8(text, line);
    text += "\r\n";
  }
  return text;
}

}  // namespace

ScreenDisplay::ScreenDisplay(int output_fd, HostKeyboard& keyboard)
    : output_fd_(output_fd), keyboard_(keyboard), window_changes_seen_(WindowChanges()) {
  QuerySize();
  PublishHandBackBytes(renderer_.RestoreBelowSequence());
  PublishOutput(output_fd_);
  keyboard_.Watch(this);
}

ScreenDisplay::~ScreenDisplay() {
  Restore();
  keyboard_.Watch(nullptr);
}

void ScreenDisplay::Restore() {
  if (restored_) return;
  if (frame_pending_ || bell_pending_) SendFrame();
  WriteAll(renderer_.RestoreSequence());
  // A terminal too small for the screen showed only the notice: the last screen (the closing
  // notice, a fatal report) is written out plainly instead, so that it stays after the end.
  if (renderer_.too_small() && screen_) WriteAll(PlainText(*screen_));
  ForgetOutput();
  restored_ = true;
}

void ScreenDisplay::QuerySize() {
  winsize size{};
  if (::ioctl(output_fd_, TIOCGWINSZ, &size) == 0) {
    renderer_.Resize(size.ws_row, size.ws_col);
  } else {
    renderer_.Resize(0, 0);
  }
}

void ScreenDisplay::Update(TextScreen& screen, bool now) {
  if (restored_) {
    screen.ForgetScrolls();
    return;
  }
  std::vector<ScrollRecord> scrolls = screen.TakeScrolls();
  pending_scrolls_.insert(pending_scrolls_.end(), scrolls.begin(), scrolls.end());
  screen_ = screen;
  frame_pending_ = true;
  // After a resize or a continue the terminal shows nothing to trust: drawn again at once.
  if ((now && !keys_waiting_) || WindowChanges() != window_changes_seen_ ||
      std::chrono::steady_clock::now() - last_frame_ >= kFrameInterval) {
    SendFrame();
  }
}

void ScreenDisplay::Beep() {
  if (restored_) return;
  bell_pending_ = true;
  if (std::chrono::steady_clock::now() - last_frame_ >= kFrameInterval) SendFrame();
}

void ScreenDisplay::BeforeWaiting() {
  if (restored_) return;
  if (frame_pending_ || bell_pending_ || WindowChanges() != window_changes_seen_) SendFrame();
}

void ScreenDisplay::WindowMayHaveChanged() {
  if (!restored_ && WindowChanges() != window_changes_seen_) SendFrame();
}

void ScreenDisplay::SendFrame() {
  frame_pending_ = false;
  // After a resize, or a stop in which anything may have been written, nothing shown can be
  // trusted: the renderer clears the terminal and draws everything.
  if (const std::uint32_t changes = WindowChanges(); changes != window_changes_seen_) {
    window_changes_seen_ = changes;
    QuerySize();
    pending_scrolls_.clear();
  }
  std::string bytes;
  if (screen_) bytes = renderer_.Frame(*screen_, pending_scrolls_);
  pending_scrolls_.clear();
  if (bell_pending_) bytes += '\a';
  bell_pending_ = false;
  last_frame_ = std::chrono::steady_clock::now();
  WriteAll(bytes);
  PublishHandBackBytes(renderer_.RestoreBelowSequence());
}

void ScreenDisplay::WriteAll(std::string_view bytes) {
  // A failure is the terminal gone (hung up or closed); what it would have shown has no reader.
  WriteAllWaiting(output_fd_, bytes);
}

}  // namespace meldix::terminal
