/*
 * Enlarges a graphic by whole-number factors, one for columns and one for rows, without smoothing.
 * Each source row is widened once into the top row of its block, then that row's bytes, and its
 * colour indices if it has them, are copied down to fill the block.
 */
#include "view/printed_shape.h"

#include <algorithm>
#include <cstddef>

namespace meldix::view {

imaging::Graphic AtPrintedShape(const imaging::Graphic& graphic, formats::PrintedPixel pixel) {
  const int width = graphic.VisibleWidth();
  imaging::Graphic shaped = graphic;
  shaped.width_pixels = width * pixel.wide;
  shaped.height_rows = graphic.height_rows * pixel.tall;
  // Rows are padded to whole bytes: 5 visible pixels, each 2 columns wide, give 10 columns and (10
  // + 7) / 8 = 2 bytes.
  shaped.row_bytes = (static_cast<std::size_t>(shaped.width_pixels) + 7) / 8;
  // Cleared first, because the loop below sets the bits of ink and leaves paper untouched.
  shaped.rows.assign(shaped.row_bytes * static_cast<std::size_t>(shaped.height_rows), '\0');
  if (graphic.IsColour()) {
    shaped.colours.assign(static_cast<std::size_t>(shaped.width_pixels) *
                              static_cast<std::size_t>(shaped.height_rows),
                          0);
  }
  for (int y = 0; y < graphic.height_rows; ++y) {
    // The first of the row's copies drawn, then copied below it.
    const int top = y * pixel.tall;
    char* row = shaped.rows.data() + static_cast<std::size_t>(top) * shaped.row_bytes;
    for (int x = 0; x < width; ++x) {
      const bool ink = graphic.Ink(x, y);
      for (int column = x * pixel.wide; column < (x + 1) * pixel.wide; ++column) {
        // The leftmost column is the top bit: column 9 is in byte 1 under the mask 0x80 >> 1 =
        // 0x40.
        if (ink) row[column / 8] = static_cast<char>(row[column / 8] | (0x80 >> (column % 8)));
        if (graphic.IsColour()) {
          shaped.colours[static_cast<std::size_t>(top) *
                             static_cast<std::size_t>(shaped.width_pixels) +
                         static_cast<std::size_t>(column)] = graphic.ColourIndex(x, y);
        }
      }
    }
    for (int copy = 1; copy < pixel.tall; ++copy) {
      std::copy_n(row, shaped.row_bytes, row + static_cast<std::size_t>(copy) * shaped.row_bytes);
      if (graphic.IsColour()) {
        const auto first =
            shaped.colours.begin() + static_cast<std::ptrdiff_t>(top) * shaped.width_pixels;
        std::copy_n(first, shaped.width_pixels,
                    first + static_cast<std::ptrdiff_t>(copy) * shaped.width_pixels);
      }
    }
  }
  return shaped;
}

}  // namespace meldix::view
