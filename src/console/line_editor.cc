/*
 * Turns one key code at a time into a change of the entry, the cursor or the insert mode, and a
 * verdict for the caller. Apply handles the moving and deleting keys itself and sends characters
 * and a tab's blanks through Type, which alone enforces the length limit. The cursor stays between
 * 0 and the entry's size, so erase and insert never get a position past the end.
 */
#include "console/line_editor.h"

#include "terminal/key_codes.h"

namespace meldix::console {
namespace {

namespace key_code = terminal::key_code;

// The words that Ctrl-Left and Ctrl-Right jump over are runs of bytes other than blanks and tabs.
bool IsWordByte(char byte) { return byte != ' ' && byte != '\t'; }

}  // namespace

// Overwriting is tried first because it needs no room: a full entry of 255 bytes still takes a
// byte at cursor 254, but none at 255.
bool LineEditor::Type(char byte) {
  if (!insert_mode_ && cursor_ < entry_.size()) {
    entry_[cursor_++] = byte;
  } else if (entry_.size() < kMaxEntryBytes) {
    entry_.insert(cursor_++, 1, byte);
  } else {
    return false;
  }
  return true;
}

LineEditor::Verdict LineEditor::Apply(std::uint8_t code) {
  switch (code) {
    case key_code::kEnter:
      return Verdict::kEntered;
    case key_code::kCtrlC:
      return Verdict::kBroken;
    case key_code::kBackspace:
      if (cursor_ > 0) entry_.erase(--cursor_, 1);
      break;
    case key_code::kDelete:
      if (cursor_ < entry_.size()) entry_.erase(cursor_, 1);
      break;
    case key_code::kLeft:
      if (cursor_ > 0) --cursor_;
      break;
    case key_code::kRight:
      if (cursor_ < entry_.size()) ++cursor_;
      break;
    // Blanks first, then the word: from the end of "one two " the cursor goes from 8 to 7, then to
    // 4.
    case key_code::kCtrlLeft:
      while (cursor_ > 0 && !IsWordByte(entry_[cursor_ - 1])) --cursor_;
      while (cursor_ > 0 && IsWordByte(entry_[cursor_ - 1])) --cursor_;
      break;
    case key_code::kCtrlRight:
      while (cursor_ < entry_.size() && IsWordByte(entry_[cursor_])) ++cursor_;
      while (cursor_ < entry_.size() && !IsWordByte(entry_[cursor_])) ++cursor_;
      break;
    case key_code::kHome:
      cursor_ = 0;
      break;
    case key_code::kEnd:
      cursor_ = entry_.size();
      break;
    case key_code::kCtrlEnd:
      entry_.erase(cursor_);
      break;
    case key_code::kEscape:
      entry_.clear();
      cursor_ = 0;
      break;
    case key_code::kInsert:
      insert_mode_ = !insert_mode_;
      break;
    case key_code::kTab:
      // The count is fixed before Type moves the cursor: 6 at cursor 10, a full 8 at cursor 8. If
      // the entry fills midway, the blanks already entered stay.
      for (std::size_t count = 8 - cursor_ % 8; count > 0; --count) {
        if (!Type(' ')) return Verdict::kRefused;
      }
      break;
    default:
      // The code is unsigned, so bytes 128 to 255 pass the comparison and are typed.
      if (code < 32 || !Type(static_cast<char>(code))) return Verdict::kRefused;
  }
  return Verdict::kEdited;
}

}  // namespace meldix::console
