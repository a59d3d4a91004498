#pragma once
// Shows a TextScreen on an ANSI/ECMA-48 terminal: turns the screen into the bytes that bring
// the terminal from what the last frame left there to the screen as it stands, sending only the
// cells that changed and moving scrolled rows with the terminal's own scrolling region. A
// terminal smaller than 80 x 25 gets a notice instead, fitted to its width. Pure: it returns bytes
// and writes nothing. Depends on text_screen.h and base/cp437.h.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "terminal/text_screen.h"

namespace meldix::terminal {

class Renderer {
 public:
  Renderer();

  // The terminal's size in rows and columns (0 when unknown: taken as big enough). Every call
  // makes the next frame clear the terminal and draw everything, as after a resize the
  // terminal's contents cannot be trusted.
  void Resize(int rows, int columns);
  // True when the terminal is smaller than the screen, so frames show the notice.
  bool too_small() const { return too_small_; }

  // The bytes that make the terminal show `screen`. `scrolls` are the screen's scroll records
  // since the last frame, in order (what TextScreen::TakeScrolls() returned). The first frame
  // (and the first after Resize) clears the terminal and draws every cell; later frames send
  // only what changed. A frame with nothing to change is empty.
  std::string Frame(const TextScreen& screen, std::span<const ScrollRecord> scrolls);

  // The bytes that hand the terminal back after the last frame: colours and scrolling region
  // reset, the cursor in its usual shape, shown, and standing where the screen's cursor was.
  // Begins with CAN, which ends an escape sequence that an interrupted frame left half sent.
  std::string RestoreSequence() const;
  // As RestoreSequence(), but the cursor starts a line of its own below everything the terminal
  // shows (scrolling the terminal when that is its last row), so that whatever a shell writes
  // next stands apart: for a program that ends or stops where it does not choose to.
  std::string RestoreBelowSequence() const;

  // The notice for a terminal of `rows` x `columns`: "MELDIX needs a terminal of at least 80 x 25
  // (this one is 70 x 20)", broken into lines between its phrases where it is wider than
  // `columns` (every phrase fits 12 columns).
  static std::vector<std::string> TooSmallNotice(int rows, int columns);

 private:
  struct Position {
    int row = 0;
    int column = 0;
    bool operator==(const Position&) const = default;
  };

  // The frame parts, in the order Frame sends them: the notice in place of the screen on a
  // terminal too small (drawn once); the changed cells, the cursor hidden while they are drawn;
  // the cursor's shape, place and visibility.
  void DrawTooSmallNotice(std::string& out);
  void DrawChangedCells(const TextScreen& screen, std::string& out);
  void ShowCursor(const TextScreen& screen, std::string& out);
  void ApplyScroll(const ScrollRecord& scroll, std::string& out);
  void MoveTo(Position target, std::string& out);
  void SetAttribute(std::uint8_t attribute, std::string& out);
  void DrawCell(int row, int column, const Cell& cell, std::string& out);
  // The last row that shows anything: a glyph, a colour or the cursor.
  int LowestRowInUse() const;
  std::string ResetSequence() const;

  static int Index(int row, int column) { return (row - 1) * TextScreen::kColumns + column - 1; }

  int rows_ = 0;
  int columns_ = 0;
  bool too_small_ = false;
  // Rows of the notice shown; 0 while none is.
  int notice_rows_ = 0;
  // Nothing the terminal shows is known: the next frame clears it first.
  bool cleared_ = false;
  // What the terminal shows, cell by cell; known_ false where a cell must be sent in any case.
  std::array<Cell, TextScreen::kRows * TextScreen::kColumns> shown_{};
  std::array<bool, TextScreen::kRows * TextScreen::kColumns> known_{};
  // Where the terminal's cursor stands (nullopt: unknown, e.g. a wrap pending after column 80).
  std::optional<Position> terminal_cursor_;
  // The attribute the terminal's SGR state draws in (nullopt: unknown).
  std::optional<std::uint8_t> terminal_attribute_;
  // Whether the terminal shows its cursor, and in which shape (nullopt: unknown).
  std::optional<bool> cursor_shown_;
  std::optional<CursorShape> cursor_shape_;
  // The screen's cursor at the last frame, where RestoreSequence() leaves the terminal's.
  Position screen_cursor_{1, 1};
};

}  // namespace meldix::terminal
