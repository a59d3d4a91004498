/*
 * Turns successive screen states into the bytes that bring a terminal from what it last showed to
 * the new picture. A frame clears the terminal after a resize or else replays the scrolls, then
 * draws the cells that differ and places the cursor last. The shown and known arrays mirror the
 * terminal's cells, and the optional members hold its cursor and colours, empty meaning unknown.
 * These records change while bytes are being built, so a returned frame must be written whole and
 * in order, or later frames start from a false picture.
 */
#include "terminal/renderer.h"

#include <algorithm>
#include <string_view>

#include "base/cp437.h"

namespace meldix::terminal {
namespace {

constexpr std::string_view kCsi = "\x1b[";

// The PC numbers its colours blue 1, green 2, cyan 3, red 4, ...; ANSI red 1, green 2, yellow 3,
// blue 4, ...: the low three bits of a PC colour to its ANSI number.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(int number, std::string& out) { out += std::to_string(number); }

// DECSCUSR: blinking underline and blinking block, as the PC's cursor blinks.
std::string_view ShapeSequence(CursorShape shape) {
  return shape == CursorShape::kBlock ? "\x1b[1 q" : "\x1b[3 q";
}

}  // namespace

Renderer::Renderer() { known_.fill(false); }

void Renderer::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  // A size of zero means the size is unknown and counts as large enough, so 0 x 0 gets the full
  // screen, not the notice.
  too_small_ =
      rows > 0 && columns > 0 && (rows < TextScreen::kRows || columns < TextScreen::kColumns);
  notice_rows_ = 0;
  // Makes the next full frame start with a clear, which is also where the record of known cells is
  // dropped.
  cleared_ = false;
  cursor_shown_.reset();
  cursor_shape_.reset();
}

// Fills lines greedily and breaks only between phrases. At 30 columns "MELDIX needs a terminal"
// takes 23; adding "of at least" would make 35, so that phrase starts the next line. A phrase
// wider than the window still gets a line of its own, uncut.
std::vector<std::string> Renderer::TooSmallNotice(int rows, int columns) {
  const std::string phrases[] = {
      "MELDIX needs", "a terminal",   "of at least",
      "80 x 25",      "(this one is", std::to_string(columns) + " x " + std::to_string(rows) + ")",
  };
  std::vector<std::string> lines;
  for (const std::string& phrase : phrases) {
    if (!lines.empty() &&
        lines.back().size() + 1 + phrase.size() <= static_cast<std::size_t>(columns)) {
      lines.back() += ' ';
      lines.back() += phrase;
    } else {
      lines.push_back(phrase);
    }
  }
  return lines;
}

std::string Renderer::Frame(const TextScreen& screen, std::span<const ScrollRecord> scrolls) {
  std::string out;
  // Taken before the early return below, so the restore sequences know the latest position even
  // while only the notice shows.
  screen_cursor_ = {screen.cursor_row, std::min(screen.cursor_column, TextScreen::kColumns)};
  if (too_small_) {
    // A nonzero row count marks the notice as already drawn; Resize sets it back to zero.
    if (notice_rows_ == 0) DrawTooSmallNotice(out);
    return out;
  }

  if (!cleared_) {
    // Colours reset first, so the cleared terminal is blank in its own colours until drawn.
    out += "\x1b[r\x1b[0m\x1b[H\x1b[2J";
    known_.fill(false);
    terminal_attribute_.reset();
    terminal_cursor_ = Position{1, 1};
    cleared_ = true;
  } else {
    // Scrolls come before the cell comparison: rows the terminal has moved itself then match the
    // screen and need no redrawing. After a clear they are skipped, as every cell is drawn anyway.
    for (const ScrollRecord& scroll : scrolls) ApplyScroll(scroll, out);
  }
  DrawChangedCells(screen, out);
  ShowCursor(screen, out);
  return out;
}

void Renderer::DrawTooSmallNotice(std::string& out) {
  out += "\x1b[r\x1b[0m\x1b[H\x1b[2J\x1b[?25l";
  const std::vector<std::string> lines = TooSmallNotice(rows_, columns_);
  notice_rows_ = std::min(static_cast<int>(lines.size()), rows_);
  for (int row = 1; row <= notice_rows_; ++row) {
    out += kCsi;
    AppendNumber(row, out);
    out += ";1H";
    out += lines[static_cast<std::size_t>(row - 1)];
  }
  cursor_shown_ = false;
}

void Renderer::DrawChangedCells(const TextScreen& screen, std::string& out) {
  // Looks before drawing, so an unchanged screen neither hides the cursor nor sends any cell.
  bool changes = false;
  for (int row = 1; row <= TextScreen::kRows && !changes; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      int index = Index(row, column);
      if (!known_[static_cast<std::size_t>(index)] ||
          shown_[static_cast<std::size_t>(index)] != screen.at(row, column)) {
        changes = true;
        break;
      }
    }
  }
  if (!changes) return;
  // True for an empty optional too: an unknown state is treated as shown.
  if (cursor_shown_ != false) {
    // Hidden while cells are drawn, so it does not flit across the screen.
    out += "\x1b[?25l";
    cursor_shown_ = false;
  }
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      auto index = static_cast<std::size_t>(Index(row, column));
      const Cell& cell = screen.at(row, column);
      if (!known_[index] || shown_[index] != cell) DrawCell(row, column, cell, out);
    }
  }
}

void Renderer::ShowCursor(const TextScreen& screen, std::string& out) {
  if (screen.cursor_visible) {
    if (cursor_shape_ != screen.cursor_shape) {
      out += ShapeSequence(screen.cursor_shape);
      cursor_shape_ = screen.cursor_shape;
    }
    MoveTo(screen_cursor_, out);
    if (cursor_shown_ != true) {
      out += "\x1b[?25h";
      cursor_shown_ = true;
    }
  } else if (cursor_shown_ != false) {
    out += "\x1b[?25l";
    cursor_shown_ = false;
  }
}

// Example: top 5, bottom 10, count 2 moves rows 7 to 10 up to rows 5 to 8 and marks rows 9 and 10
// unknown. When the count covers the whole region nothing survives, so no bytes are sent and the
// region is simply redrawn.
void Renderer::ApplyScroll(const ScrollRecord& scroll, std::string& out) {
  int top = std::clamp(scroll.top, 1, TextScreen::kRows);
  int bottom = std::clamp(scroll.bottom, top, TextScreen::kRows);
  int height = bottom - top + 1;
  int count = std::clamp(scroll.count, 0, height);
  if (count == 0) return;
  if (count < height) {
    // Line feeds on the region's bottom row scroll the region only; the terminal keeps the
    // rows above and below it.
    out += kCsi;
    AppendNumber(top, out);
    out += ';';
    AppendNumber(bottom, out);
    out += 'r';
    out += kCsi;
    AppendNumber(bottom, out);
    out += ";1H";
    out.append(static_cast<std::size_t>(count), '\n');
    out += "\x1b[r";
    // Setting or resetting the scroll region moves the terminal's cursor, so the next move must be
    // sent explicitly.
    terminal_cursor_.reset();
    auto first = static_cast<std::ptrdiff_t>(Index(top, 1));
    auto shift = static_cast<std::ptrdiff_t>(count) * TextScreen::kColumns;
    auto end = static_cast<std::ptrdiff_t>(Index(bottom, 1)) + TextScreen::kColumns;
    std::move(shown_.begin() + first + shift, shown_.begin() + end, shown_.begin() + first);
    // Moved together with the cells, so that an unknown cell stays unknown in its new row.
    std::move(known_.begin() + first + shift, known_.begin() + end, known_.begin() + first);
  }
  // The rows scrolled in hold whatever the terminal fills them with: they are drawn again.
  std::fill(known_.begin() + Index(bottom - count + 1, 1),
            known_.begin() + Index(bottom, 1) + TextScreen::kColumns, false);
}

void Renderer::MoveTo(Position target, std::string& out) {
  if (terminal_cursor_ == target) return;
  out += kCsi;
  AppendNumber(target.row, out);
  out += ';';
  AppendNumber(target.column, out);
  out += 'H';
  terminal_cursor_ = target;
}

// Example: 0x1E has foreground 14, giving 90 + 3, and background 1, giving 40 + 4, so "0;93;44" is
// sent. The leading 0 also ends a blink left on by the previous attribute.
void Renderer::SetAttribute(std::uint8_t attribute, std::string& out) {
  if (terminal_attribute_ == attribute) return;
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  out += "\x1b[0;";
  AppendNumber((foreground < 8 ? 30 : 90) + kAnsiColour[static_cast<std::size_t>(foreground & 7)],
               out);
  out += ';';
  AppendNumber(40 + kAnsiColour[static_cast<std::size_t>(background)], out);
  if (attribute & 0x80) out += ";5";
  out += 'm';
  terminal_attribute_ = attribute;
}

void Renderer::DrawCell(int row, int column, const Cell& cell, std::string& out) {
  MoveTo(Position{row, column}, out);
  SetAttribute(cell.attribute, out);
  out += base::GlyphUtf8(cell.character);
  auto index = static_cast<std::size_t>(Index(row, column));
  shown_[index] = cell;
  known_[index] = true;
  // After column 80 the terminal holds a wrap pending; the next cell is placed explicitly.
  if (column < TextScreen::kColumns) {
    terminal_cursor_ = Position{row, column + 1};
  } else {
    terminal_cursor_.reset();
  }
}

// The leading CAN byte cancels an escape sequence cut off midway, as when a signal interrupts a
// frame being written; without it the terminal could swallow what follows.
std::string Renderer::ResetSequence() const { return "\x18\x1b[r\x1b[0m\x1b[0 q"; }

// HostTerminal copies this into a fixed 128-byte buffer for its signal handlers, which cuts off
// anything longer, so it has to stay short.
std::string Renderer::RestoreSequence() const {
  std::string out = ResetSequence();
  out += kCsi;
  AppendNumber(screen_cursor_.row, out);
  out += ';';
  AppendNumber(screen_cursor_.column, out);
  out += "H\x1b[?25h";
  return out;
}

// Searches upwards from the bottom and stops at the cursor's row, which is the answer when nothing
// below it is in use.
int Renderer::LowestRowInUse() const {
  if (too_small_) return std::max(notice_rows_, 1);
  for (int row = TextScreen::kRows; row > screen_cursor_.row; --row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const auto index = static_cast<std::size_t>(Index(row, column));
      if (!known_[index]) continue;
      const Cell& cell = shown_[index];
      const bool blank = cell.character == ' ' || cell.character == 0 || cell.character == 255;
      // A blank on a coloured background is still visible, so it counts as in use.
      if (!blank || (cell.attribute & 0x70) != 0) return row;
    }
  }
  return screen_cursor_.row;
}

std::string Renderer::RestoreBelowSequence() const {
  std::string out = ResetSequence();
  out += kCsi;
  AppendNumber(LowestRowInUse(), out);
  // The line feed gives a fresh line below the content, scrolling the terminal if that row is its
  // last.
  out += ";1H\r\n\x1b[?25h";
  return out;
}

}  // namespace meldix::terminal
