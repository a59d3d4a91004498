/*
 * Makes the pixels to be shown from a graphic, narrows them to a width and draws them as UTF-8
 * text, one string a row of cells. FitToWidth takes what PreparePixels made, and DrawCells draws
 * the result of either. Cell counts come from PixelsAcross and PixelsDown, and the loops in
 * DrawCells must cover the same cell sizes. Nothing is kept between calls.
 */
#include "view/cell_pictures.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "imaging/raster.h"
#include "view/labels.h"

namespace meldix::view {
namespace {

// Cells at the right and bottom edges can reach past the picture; such pixels count as paper. Only
// the upper bounds are tested, so x and y must not be negative.
bool InkAt(const imaging::Graphic& pixels, int x, int y) {
  return x < pixels.width_pixels && y < pixels.height_rows && pixels.Ink(x, y);
}

constexpr imaging::PaletteColour kWhite{255, 255, 255};

// Drawing in colour: a pixel is marked where its colour is not white.
bool MarkedAt(const imaging::Graphic& pixels, int x, int y) {
  return x < pixels.width_pixels && y < pixels.height_rows &&
         pixels.palette[pixels.ColourIndex(x, y)] != kWhite;
}

// The SGR that sets the foreground to the colour most of the marked pixels of the cell at
// (x, y), `across` x `down` pixels, have (the lower index on a tie).
std::string CellColour(const imaging::Graphic& pixels, int x, int y, int across, int down) {
  std::vector<int> counts(pixels.palette.size(), 0);
  for (int dy = 0; dy < down; ++dy) {
    for (int dx = 0; dx < across; ++dx) {
      if (MarkedAt(pixels, x + dx, y + dy)) ++counts[pixels.ColourIndex(x + dx, y + dy)];
    }
  }
  // max_element gives the first of equal counts, hence the lower index. The cell must hold a
  // marked pixel, which DrawCells sees to by calling this only for cells that are not blank; with
  // all counts zero, index 0 would win.
  const auto most =
      static_cast<std::size_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
  const imaging::PaletteColour colour = pixels.palette[most];
  return "\x1b[38;2;" + std::to_string(colour.red) + ";" + std::to_string(colour.green) + ";" +
         std::to_string(colour.blue) + "m";
}

// The quadrant characters by their ink: bit 0 upper left, 1 upper right, 2 lower left, 3 lower
// right.
constexpr char32_t kQuadrants[16] = {
    U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588'};

// The braille dot bits of the pixel (x, y) of a 2 x 4 cell.
constexpr unsigned kBrailleDots[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

}  // namespace

int PixelsAcross(TextMode mode) { return mode == TextMode::kAscii ? 1 : 2; }
int PixelsDown(TextMode mode) {
  return mode == TextMode::kBraille ? 4 : mode == TextMode::kBlocks ? 2 : 1;
}
int CellsAcross(TextMode mode, int pixels) {
  // Rounds up: 5 braille pixels give (5 + 2 - 1) / 2 = 3 cells.
  return (pixels + PixelsAcross(mode) - 1) / PixelsAcross(mode);
}
int CellsDown(TextMode mode, int rows) { return (rows + PixelsDown(mode) - 1) / PixelsDown(mode); }

imaging::Graphic PreparePixels(const imaging::Graphic& graphic, int row_repeat, bool invert) {
  imaging::Graphic pixels;
  pixels.name = graphic.name;
  pixels.width_pixels = std::max(graphic.VisibleWidth(), 0);
  pixels.height_rows = graphic.height_rows * row_repeat;
  pixels.row_bytes = static_cast<std::size_t>(pixels.width_pixels + 7) / 8;
  pixels.rows.assign(pixels.row_bytes * static_cast<std::size_t>(pixels.height_rows), '\0');
  // With no width there are no bytes, and row.back() below needs at least one.
  if (pixels.row_bytes == 0) return pixels;
  const unsigned tail_bits = static_cast<unsigned>(pixels.width_pixels % 8);
  // Keeps the leftmost bits of the last byte: 3 pixels give 0xFF << 5, cut to 0xE0. A full last
  // byte is a case of its own, since a shift by 8 would clear it.
  const auto last_mask =
      static_cast<unsigned char>(tail_bits == 0 ? 0xFF : 0xFF << (8 - tail_bits));
  for (int y = 0; y < graphic.height_rows; ++y) {
    std::string row =
        graphic.rows.substr(static_cast<std::size_t>(y) * graphic.row_bytes, pixels.row_bytes);
    if (invert) {
      for (char& byte : row) byte = static_cast<char>(~byte);
    }
    // Masked after the inversion, which would otherwise turn the paper past the width into ink.
    row.back() = static_cast<char>(static_cast<unsigned char>(row.back()) & last_mask);
    for (int copy = 0; copy < row_repeat; ++copy) {
      const std::size_t target = static_cast<std::size_t>(y * row_repeat + copy) * pixels.row_bytes;
      pixels.rows.replace(target, pixels.row_bytes, row);
    }
  }
  // Colours are copied by whole rows of the stored width, so they are kept only when it equals the
  // visible width; otherwise the graphic goes on as ink alone.
  if (graphic.IsColour() && !invert && graphic.width_pixels == pixels.width_pixels) {
    pixels.palette = graphic.palette;
    const auto width = static_cast<std::size_t>(graphic.width_pixels);
    pixels.colours.reserve(width * static_cast<std::size_t>(pixels.height_rows));
    for (int y = 0; y < graphic.height_rows; ++y) {
      const auto row = graphic.colours.begin() +
                       static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * width);
      for (int copy = 0; copy < row_repeat; ++copy) {
        pixels.colours.insert(pixels.colours.end(), row, row + static_cast<std::ptrdiff_t>(width));
      }
    }
  }
  return pixels;
}

imaging::Graphic FitToWidth(const imaging::Graphic& pixels, int max_width) {
  if (pixels.width_pixels <= max_width) return pixels;
  // Adding half the width rounds to the nearest: 8 x 4 pixels at width 4 give (4 * 4 + 4) / 8 = 2
  // rows. A very flat picture keeps one row.
  const long long height = std::max(
      1LL, (static_cast<long long>(pixels.height_rows) * max_width + pixels.width_pixels / 2) /
               pixels.width_pixels);
  imaging::Graphic scaled = imaging::Threshold(
      imaging::ScaleToFit(imaging::ToGrey(pixels), max_width, static_cast<int>(height)), 128);
  scaled.name = pixels.name;
  return scaled;
}

std::vector<std::string> DrawCells(const imaging::Graphic& pixels, TextMode mode, bool colour) {
  const bool in_colour = colour && pixels.IsColour() && mode != TextMode::kAscii;
  const auto marked = [&](int x, int y) {
    return in_colour ? MarkedAt(pixels, x, y) : InkAt(pixels, x, y);
  };
  const int across = PixelsAcross(mode);
  const int down = PixelsDown(mode);
  const int columns = CellsAcross(mode, pixels.width_pixels);
  const int rows = CellsDown(mode, pixels.height_rows);
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(rows));
  std::u32string line;
  std::string coloured;  // the row's cells so far, when drawn in colour
  for (int row = 0; row < rows; ++row) {
    line.clear();
    for (int column = 0; column < columns; ++column) {
      const int x = column * across;
      const int y = row * down;
      if (mode == TextMode::kAscii) {
        line.push_back(InkAt(pixels, x, y) ? U'#' : U'.');
        continue;
      }
      char32_t cell = 0;
      if (mode == TextMode::kBlocks) {
        unsigned quadrant = 0;
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            // The lower left pixel, dy 1 and dx 0, sets bit 2, and kQuadrants[4] is U+2596.
            if (marked(x + dx, y + dy)) quadrant |= 1u << (2 * dy + dx);
          }
        }
        cell = kQuadrants[quadrant];
      } else {
        unsigned dots = 0;
        for (int dy = 0; dy < 4; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            if (marked(x + dx, y + dy)) dots |= kBrailleDots[dy][dx];
          }
        }
        cell = static_cast<char32_t>(0x2800 + dots);
      }
      // Blank cells show no foreground, so they wait in `line` without an SGR. A coloured cell
      // first flushes them, which keeps the cells in order.
      if (in_colour && cell != U' ' && cell != U'\u2800') {
        coloured += Utf8(line) + CellColour(pixels, x, y, across, down) +
                    Utf8(std::u32string(1, cell)) + "\x1b[39m";
        line.clear();
      } else {
        line.push_back(cell);
      }
    }
    // Adds the cells after the last coloured one; without colour that is the whole row.
    lines.push_back(coloured + Utf8(line));
    coloured.clear();
  }
  return lines;
}

}  // namespace meldix::view
