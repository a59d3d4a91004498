/*
 * Reaches the screen's rows through an index, so a scroll rotates index entries and rewrites only
 * the row that comes in blank, then logs itself for a renderer.
 */
#include "terminal/text_screen.h"

#include <algorithm>
#include <utility>

namespace meldix::terminal {

TextScreen::TextScreen() {
  for (std::size_t row = 0; row < row_order_.size(); ++row) {
    row_order_[row] = static_cast<std::uint8_t>(row);
  }
}

std::array<char, TextScreen::kColumns> TextScreen::RowCharacters(int row) const {
  std::array<char, kColumns> text{};
  const CellRow& cells = Row(row);
  for (std::size_t column = 0; column < text.size(); ++column) {
    text[column] = static_cast<char>(cells[column].character);
  }
  return text;
}

void TextScreen::ScrollUp(int top, int bottom, std::uint8_t fill_attribute) {
  auto first = row_order_.begin() + (top - 1);
  auto last = row_order_.begin() + bottom;
  // The old top row's storage lands at the bottom, ready to be blanked: entries 0, 1, 2 become 1,
  // 2, 0.
  std::rotate(first, first + 1, last);
  Row(bottom).fill(Cell{' ', fill_attribute});
  // Only consecutive scrolls of the same region are merged, so the records keep the order in which
  // regions moved.
  if (!scrolls_.empty() && scrolls_.back().top == top && scrolls_.back().bottom == bottom) {
    ++scrolls_.back().count;
  } else {
    scrolls_.push_back(ScrollRecord{top, bottom, 1});
  }
}

std::vector<ScrollRecord> TextScreen::TakeScrolls() { return std::exchange(scrolls_, {}); }

}  // namespace meldix::terminal
