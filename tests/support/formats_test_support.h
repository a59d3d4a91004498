#pragma once
// What the format tests share: small graphics written out bit by bit, and GraphicsMagick reading
// a picture the formats wrote, to compare its pixels with the graphic's. Test code only.

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/graphic.h"
#include "support/graphics_magick.h"
#include "support/pixel_pattern.h"
#include "support/shell.h"
#include "support/temp_directory.h"

namespace meldix::formats {

// A graphic drawn as one string a row, '#' for ink and '.' for paper; rows of whole bytes,
// the bits beyond the width clear; no name.
inline imaging::Graphic Drawn(std::initializer_list<std::string_view> picture) {
  imaging::Graphic graphic =
      meldix::testing::PatternGraphic(std::vector<std::string>(picture.begin(), picture.end()));
  graphic.name.clear();
  return graphic;
}

inline bool SamePixels(const imaging::Graphic& a, const imaging::Graphic& b) {
  if (a.width_pixels != b.width_pixels || a.height_rows != b.height_rows) return false;
  for (int y = 0; y < a.height_rows; ++y) {
    for (int x = 0; x < a.VisibleWidth(); ++x) {
      if (a.Ink(x, y) != b.Ink(x, y)) return false;
    }
  }
  return true;
}

// An input a reader refuses, and the problem it must give.
struct Refusal {
  std::string bytes;
  std::string problem;
};
// Each of `refusals` read by `read` (a reader of pictures.h) gives no image and its problem.
template <typename Reader>
void ExpectRefusals(Reader read, std::initializer_list<Refusal> refusals) {
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(::testing::PrintToString(refusal.bytes.substr(0, 24)));
    const auto result = read(refusal.bytes);
    EXPECT_FALSE(result.image);
    EXPECT_EQ(result.problem, refusal.problem);
  }
}

// GraphicsMagick reads `bytes` as a picture of `format` ("ART", "PNG", "PBM") with the pixels
// of `graphic`, each row `row_repeat` times.
inline void ExpectGraphicsMagickReads(std::string_view bytes, std::string_view format,
                                      const imaging::Graphic& graphic, int row_repeat) {
  if (!meldix::testing::GraphicsMagickInstalled()) {
    GTEST_SKIP() << "GraphicsMagick (gm) is not installed; the picture checks need it";
  }
  meldix::testing::TempDirectory temp;
  temp.Write("in", bytes);
  const std::string command = "gm convert '" + std::string(format) + ":" + temp.str() +
                              "/in' -compress none 'PBM:" + temp.str() + "/out.pbm'";
  ASSERT_EQ(meldix::testing::Shell(command.c_str()), 0) << command;
  const meldix::testing::Pbm pbm = meldix::testing::ParsePbm(temp.Read("out.pbm"));
  ASSERT_EQ(pbm.width, graphic.VisibleWidth());
  ASSERT_EQ(pbm.height, graphic.height_rows * row_repeat);
  for (int y = 0; y < pbm.height; ++y) {
    for (int x = 0; x < pbm.width; ++x) {
      ASSERT_EQ(pbm.black[static_cast<std::size_t>(y * pbm.width + x)],
                graphic.Ink(x, y / row_repeat))
          << "pixel " << x << "," << y;
    }
  }
}

}  // namespace meldix::formats
