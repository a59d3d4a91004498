/*
 * Holds a fixed grid of character cells, read back a row at a time, and logs each scroll until
 * TakeScrolls hands the log over and empties it.
 */
#include "platform/text_screen.h"

#include <algorithm>
#include <utility>

namespace meldix::platform {

TextScreen::TextScreen() : cells_(kRows * kColumns) {}

std::string TextScreen::RowText(int row) const {
  std::string text(kColumns, ' ');
  for (int column = 1; column <= kColumns; ++column) {
    text[static_cast<std::size_t>(column - 1)] = static_cast<char>(at(row, column).character);
  }
  return text;
}

void TextScreen::ScrollUp(int top, int bottom, std::uint8_t fill_attribute) {
  auto first = cells_.begin() + static_cast<std::ptrdiff_t>(Index(top, 1));
  auto last = cells_.begin() + static_cast<std::ptrdiff_t>(Index(bottom, 1) + kColumns);
  // A forward move suits this overlap, as the target lies before the source. With top equal to
  // bottom nothing moves and the row is only filled.
  std::move(first + kColumns, last, first);
  std::fill(last - kColumns, last, Cell{' ', fill_attribute});
  // Scrolling rows 2 to 5 twice running leaves one record with a count of 2.
  if (!scrolls_.empty() && scrolls_.back().top == top && scrolls_.back().bottom == bottom) {
    ++scrolls_.back().count;
  } else {
    scrolls_.push_back(ScrollRecord{top, bottom, 1});
  }
}

std::vector<ScrollRecord> TextScreen::TakeScrolls() { return std::exchange(scrolls_, {}); }

}  // namespace meldix::platform
