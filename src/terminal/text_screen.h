#pragma once
// The PC's 25 x 80 text screen held in memory: a character byte (code page 437) and an
// attribute byte per cell, and the hardware cursor. The console writes into it, and so do the
// routines that put boxes and texts straight into cells; a Display shows it. Scrolls are recorded
// so that a renderer can move rows with the terminal's own scrolling instead of sending them again.
// Depends on nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace meldix::terminal {

struct Cell {
  std::uint8_t character = ' ';
  // Foreground in bits 0-3, background in bits 4-6, blink in bit 7.
  std::uint8_t attribute = 7;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape { kUnderline, kBlock };

// One scroll of rows top..bottom (1-based, inclusive) up by `count` rows.
struct ScrollRecord {
  int top = 1;
  int bottom = 25;
  int count = 1;
};

class TextScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  TextScreen();

  // REQUIRES: 1 <= row <= 25, 1 <= column <= 80.
  Cell& at(int row, int column) { return Row(row)[static_cast<std::size_t>(column - 1)]; }
  const Cell& at(int row, int column) const {
    return Row(row)[static_cast<std::size_t>(column - 1)];
  }

  // The 80 cells of a row, left to right.
  std::span<Cell, kColumns> RowCells(int row) { return Row(row); }

  // The 80 character bytes of a row, attributes apart.
  std::array<char, kColumns> RowCharacters(int row) const;

  // Moves rows top+1..bottom up by one; the bottom row becomes blanks in fill_attribute. Rows
  // are held through an index, so a scroll moves no cells. Recorded in scrolls() until
  // TakeScrolls() or ForgetScrolls().
  void ScrollUp(int top, int bottom, std::uint8_t fill_attribute);
  const std::vector<ScrollRecord>& scrolls() const { return scrolls_; }
  std::vector<ScrollRecord> TakeScrolls();
  void ForgetScrolls() { scrolls_.clear(); }

  int cursor_row = 1;
  int cursor_column = 1;
  bool cursor_visible = false;
  CursorShape cursor_shape = CursorShape::kUnderline;

 private:
  using CellRow = std::array<Cell, kColumns>;
  CellRow& Row(int row) { return rows_[row_order_[static_cast<std::size_t>(row - 1)]]; }
  const CellRow& Row(int row) const { return rows_[row_order_[static_cast<std::size_t>(row - 1)]]; }
  std::array<CellRow, kRows> rows_{};
  // Screen row r (1-based) is rows_[row_order_[r - 1]].
  std::array<std::uint8_t, kRows> row_order_{};
  std::vector<ScrollRecord> scrolls_;
};

}  // namespace meldix::terminal
