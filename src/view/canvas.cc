/*
 * Draws images and glyphs into pages of packed one-bit pixels, enlarging them by repeating pixels.
 * Drawing only sets bits, so overlapping shapes merge and ink already on the page stays.
 * Coordinates are used as given: the whole scaled shape must lie inside the page.
 */
#include "view/canvas.h"

#include <vector>

namespace meldix::view {
namespace {

// The leftmost pixel of a byte is its highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1 of the
// row.
void SetInk(imaging::Graphic& page, int x, int y) {
  char& byte =
      page.rows[static_cast<std::size_t>(y) * page.row_bytes + static_cast<std::size_t>(x) / 8];
  byte = static_cast<char>(static_cast<unsigned char>(byte) | (0x80u >> (x % 8)));
}

// ORs the bits of `bits` (a row starting at bit `x % 8` of its first byte) into row `y` of the
// page from byte x / 8 on.
void OrRow(imaging::Graphic& page, const std::vector<unsigned char>& bits, int x, int y) {
  char* row = page.rows.data() + static_cast<std::size_t>(y) * page.row_bytes +
              static_cast<std::size_t>(x) / 8;
  for (std::size_t i = 0; i < bits.size(); ++i) {
    row[i] = static_cast<char>(static_cast<unsigned char>(row[i]) | bits[i]);
  }
}

}  // namespace

imaging::Graphic BlankPixels(int width, int height) {
  imaging::Graphic page;
  page.width_pixels = width;
  page.height_rows = height;
  // Rounded up to whole bytes, so a width of 10 takes 2 bytes a row.
  page.row_bytes = static_cast<std::size_t>(width + 7) / 8;
  page.rows.assign(page.row_bytes * static_cast<std::size_t>(height), '\0');
  return page;
}

// Builds each widened source row once, already shifted to the bit where x falls, then ORs it into
// scale_y page rows a byte at a time.
void PutPixels(imaging::Graphic& page, const imaging::Graphic& source, int x, int y, int scale_x,
               int scale_y) {
  const int width = source.width_pixels * scale_x;
  const int offset = x % 8;
  // Room for the shift as well as the pixels: x = 13 and a scaled width of 10 give offset 5 and 22
  // / 8 = 2 bytes.
  std::vector<unsigned char> bits(static_cast<std::size_t>(offset + width + 7) / 8);
  for (int row = 0; row < source.height_rows; ++row) {
    // The buffer is shared by all rows; without clearing, ink from earlier rows would show up in
    // later ones.
    std::fill(bits.begin(), bits.end(), 0);
    bool any_ink = false;
    for (int column = 0; column < source.width_pixels; ++column) {
      if (!source.Ink(column, row)) continue;
      any_ink = true;
      for (int k = 0; k < scale_x; ++k) {
        const int bit = offset + column * scale_x + k;
        bits[static_cast<std::size_t>(bit) / 8] |= static_cast<unsigned char>(0x80u >> (bit % 8));
      }
    }
    if (!any_ink) continue;
    for (int copy = 0; copy < scale_y; ++copy) OrRow(page, bits, x, y + row * scale_y + copy);
  }
}

void PutGlyph(imaging::Graphic& page, const UnifontGlyph& glyph, int x, int y, int scale) {
  const int bytes_a_row = glyph.width_pixels / 8;
  for (int row = 0; row < kUnifontHeightPixels; ++row) {
    for (int column = 0; column < glyph.width_pixels; ++column) {
      // Glyph rows are packed the same way: in a glyph 16 pixels wide, row 3, column 10 is byte 3
      // * 2 + 1 = 7, bit 5 counted from the lowest.
      const unsigned byte = glyph.bits[row * bytes_a_row + column / 8];
      if (((byte >> (7 - column % 8)) & 1) == 0) continue;
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
          SetInk(page, x + column * scale + dx, y + row * scale + dy);
        }
      }
    }
  }
}

}  // namespace meldix::view
