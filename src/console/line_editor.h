#pragma once
// The editing of a line entry, apart from the screen: the entry's bytes, the cursor in it and
// the insert mode, and what one keystroke does to them. The console draws the entry and acts on
// the verdicts (a beep, the end of the entry); this file knows no screen and no keyboard.
// Depends on the key codes of the terminal layer only.

#include <cstddef>
#include <cstdint>
#include <string>

namespace meldix::console {

class LineEditor {
 public:
  static constexpr std::size_t kMaxEntryBytes = 255;

  enum class Verdict {
    kEdited,   // the entry, the cursor or the mode may have changed; go on
    kRefused,  // a key that enters nothing, or an entry already full: a beep; go on
    kEntered,  // Enter: the entry is complete
    kBroken,   // Ctrl-C: the entry is broken off
  };

  // Applies one keystroke (its code: a character, or a control code of the cursor and editing
  // keys; 0 for a key without a character). Typing overwrites at the cursor, or inserts in insert
  // mode and at the end; a tab enters blanks up to the next multiple of 8 (as many as fit).
  // Enter and Ctrl-C change nothing but the verdict.
  Verdict Apply(std::uint8_t code);

  const std::string& entry() const { return entry_; }
  // 0 to entry().size(): the byte the cursor stands on.
  std::size_t cursor() const { return cursor_; }
  bool insert_mode() const { return insert_mode_; }

 private:
  // Puts `byte` at the cursor and moves past it; false when the entry is full.
  bool Type(char byte);

  std::string entry_;
  std::size_t cursor_ = 0;
  bool insert_mode_ = false;
};

}  // namespace meldix::console
