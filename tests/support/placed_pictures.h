#pragma once
// What the tests of the fixed-size picture formats share (MacPaint's 576 x 720, Degas's
// 640 x 400): a graphic of every kind of run to pack, and the check that a picture read back by
// another program shows a graphic at the top left of white paper. Test code only.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "imaging/graphic.h"
#include "support/graphics_magick.h"

namespace meldix::testing {

// `width` x `height` of long runs of ink and of paper, bytes that alternate (literal runs) and
// a diagonal, so that every kind of run and a run's every length is met.
inline imaging::Graphic RunsPattern(int width, int height) {
  imaging::Graphic graphic;
  graphic.width_pixels = width;
  graphic.height_rows = height;
  graphic.row_bytes = (static_cast<std::size_t>(width) + 7) / 8;
  graphic.rows.assign(graphic.row_bytes * static_cast<std::size_t>(height), '\0');
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool ink = (y % 7 == 0 && x < 5 * y) || (y % 7 == 3 && (x / 3 + y) % 2 == 0) ||
                       (y % 7 == 5 && x % 9 < 4) || x == y;
      if (!ink) continue;
      char& byte = graphic.rows[static_cast<std::size_t>(y) * graphic.row_bytes +
                                static_cast<std::size_t>(x) / 8];
      byte = static_cast<char>(static_cast<unsigned char>(byte) | (0x80U >> (x % 8)));
    }
  }
  return graphic;
}

// `pbm` is `page_width` x `page_height` and shows `graphic`, each row `row_repeat` times, at its
// top left, and paper everywhere else.
inline void ExpectPlacedOnPaper(const Pbm& pbm, const imaging::Graphic& graphic, int row_repeat,
                                int page_width, int page_height) {
  ASSERT_EQ(pbm.width, page_width);
  ASSERT_EQ(pbm.height, page_height);
  for (int y = 0; y < page_height; ++y) {
    for (int x = 0; x < page_width; ++x) {
      const bool inside = x < graphic.VisibleWidth() && y < graphic.height_rows * row_repeat;
      const bool ink = inside && graphic.Ink(x, y / row_repeat);
      ASSERT_EQ(pbm.black[static_cast<std::size_t>(y) * static_cast<std::size_t>(page_width) +
                          static_cast<std::size_t>(x)],
                ink)
          << "pixel " << x << "," << y;
    }
  }
}

}  // namespace meldix::testing
