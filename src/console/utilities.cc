/*
 * Writes boxes and texts into the cells of a TextScreen and edits bytes in place. Each cell's row
 * and column are checked before it is touched, so a box or a text may lie partly or wholly off the
 * screen. The byte edits share nothing with the drawing and work on the caller's buffer alone.
 */
#include "console/utilities.h"

namespace meldix::console {
namespace {

using terminal::TextScreen;

// Rows and columns count from 1, so the frame of a box whose left is 1 falls in column 0 and is
// left out.
bool OnScreen(int row, int column) {
  return row >= 1 && row <= TextScreen::kRows && column >= 1 && column <= TextScreen::kColumns;
}

void PutCell(TextScreen& screen, int row, int column, std::uint8_t character,
             std::uint8_t attribute) {
  if (OnScreen(row, column)) screen.at(row, column) = terminal::Cell{character, attribute};
}

}  // namespace

void DrawBox(TextScreen& screen, int left, int top, int right, int bottom, Frame frame,
             std::uint8_t foreground, std::uint8_t background) {
  // Background 1 with foreground 14 gives 30. The cast keeps the low eight bits, so a background
  // of 16 comes out as 0.
  const auto attribute = static_cast<std::uint8_t>(background * 16 + foreground);
  const bool lines = frame == Frame::kDouble;
  for (int row = top - 1; row <= bottom + 1; ++row) {
    for (int column = left - 1; column <= right + 1; ++column) {
      std::uint8_t character = ' ';
      if (lines) {
        const bool top_edge = row == top - 1, bottom_edge = row == bottom + 1;
        const bool left_edge = column == left - 1, right_edge = column == right + 1;
        // The top and bottom rows are decided before the sides, because a corner belongs to both
        // and needs its own glyph.
        if (top_edge)
          character = left_edge ? 201 : right_edge ? 187 : 205;
        else if (bottom_edge)
          character = left_edge ? 200 : right_edge ? 188 : 205;
        else if (left_edge || right_edge)
          character = 186;
      }
      PutCell(screen, row, column, character, attribute);
    }
  }
}

void PutText(TextScreen& screen, std::string_view text, int row, int column) {
  for (char byte : text) {
    // The wrap waits for the next byte. Bytes off the screen still use up a column: a text
    // starting at column 0 loses its first byte and shows the second in column 1.
    if (column > TextScreen::kColumns) {
      column = 1;
      ++row;
    }
    if (OnScreen(row, column)) screen.at(row, column).character = static_cast<std::uint8_t>(byte);
    ++column;
  }
}

void PutTextAttr(TextScreen& screen, std::string_view text, int row, int column,
                 std::uint8_t attribute) {
  for (char byte : text) {
    if (column > TextScreen::kColumns) {
      column = 1;
      ++row;
    }
    PutCell(screen, row, column, static_cast<std::uint8_t>(byte), attribute);
    ++column;
  }
}

int RemoveRange(std::span<char> text, std::uint8_t low, std::uint8_t high) {
  if (text.empty()) return 0;
  const char last = text.back();
  std::size_t kept = 0;
  for (char byte : text) {
    const auto value = static_cast<std::uint8_t>(byte);
    // kept never passes the position being read, so no unread byte is overwritten. Taking '/' out
    // of "A/B" gives "AB" at the front with kept 2, and the fill below makes it "ABB". With low
    // above high nothing is taken out.
    if (value < low || value > high) text[kept++] = byte;
  }
  for (std::size_t i = kept; i < text.size(); ++i) text[i] = last;
  return static_cast<int>(kept);
}

void XorBytes(std::string& text, std::uint8_t value) {
  for (char& byte : text) byte = static_cast<char>(static_cast<std::uint8_t>(byte) ^ value);
}

}  // namespace meldix::console
