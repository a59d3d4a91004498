#include "imaging/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "imaging/graphic.h"
#include "support/formats_test_support.h"

namespace meldix::imaging {
namespace {

GreyRaster Raster(int width, int height, std::vector<std::uint8_t> luminance) {
  return GreyRaster{width, height, std::move(luminance)};
}

TEST(Threshold, InksWhatIsDarkerThanTheThreshold) {
  const GreyRaster raster = Raster(5, 1, {0, 127, 128, 200, 255});
  EXPECT_TRUE(formats::SamePixels(Threshold(raster, 128), formats::Drawn({"##..."})));
  EXPECT_TRUE(formats::SamePixels(Threshold(raster, 0), formats::Drawn({"....."})));
  EXPECT_TRUE(formats::SamePixels(Threshold(raster, 255), formats::Drawn({"####."})));
  EXPECT_TRUE(formats::SamePixels(Threshold(raster, 201), formats::Drawn({"####."})));
  const Graphic nine = Threshold(Raster(9, 1, std::vector<std::uint8_t>(9, 0)), 128);
  EXPECT_EQ(nine.row_bytes, 2u);
  EXPECT_EQ(nine.rows, std::string("\xFF\x80", 2));
}

TEST(Dither, DiffusesTheErrorToTheRightAndBelow) {
  // 100: ink, error 100 (43 to the right); 143: paper, error -112 (-49); 51: ink, error 51
  // (22); 122: ink.
  EXPECT_TRUE(
      formats::SamePixels(Dither(Raster(4, 1, {100, 100, 100, 100})), formats::Drawn({"#.##"})));
  // The first row's error reaches the second: 5/16 of 100 (31) below, 100 + 31 is paper.
  EXPECT_TRUE(formats::SamePixels(Dither(Raster(1, 2, {100, 100})), formats::Drawn({"#", "."})));
  EXPECT_TRUE(formats::SamePixels(Dither(Raster(3, 2, std::vector<std::uint8_t>(6, 0))),
                                  formats::Drawn({"###", "###"})));
  EXPECT_TRUE(formats::SamePixels(Dither(Raster(3, 2, std::vector<std::uint8_t>(6, 255))),
                                  formats::Drawn({"...", "..."})));
  // Mid grey over a field comes out half ink.
  const Graphic grey = Dither(Raster(32, 32, std::vector<std::uint8_t>(1024, 128)));
  int ink = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) ink += grey.Ink(x, y) ? 1 : 0;
  }
  EXPECT_NEAR(ink, 512, 16);
}

TEST(ToGrey, GivesInkBlackAndPaperWhiteOverTheVisibleWidth) {
  Graphic graphic = formats::Drawn({"#..#", ".##."});
  graphic.width_pixels = 3;
  const GreyRaster raster = ToGrey(graphic);
  EXPECT_EQ(raster.width, 3);
  EXPECT_EQ(raster.height, 2);
  EXPECT_EQ(raster.luminance, (std::vector<std::uint8_t>{0, 255, 255, 255, 0, 0}));
}

TEST(ScaleToFit, AveragesWhatEachPixelCoversAndCentres) {
  struct Case {
    std::string name;
    GreyRaster raster;
    int width;
    int height;
    std::vector<std::uint8_t> expected;
  };
  const Case cases[] = {
      // 4 x 2 into 2 x 2: halved to 2 x 1, on the top row (the centre rounds up).
      {"halved", Raster(4, 2, {0, 0, 255, 255, 0, 100, 255, 255}), 2, 2, {25, 255, 255, 255}},
      // 3 pixels into 2: each target pixel covers one and a half.
      {"three into two", Raster(3, 1, {0, 255, 0}), 2, 1, {85, 85}},
      // Doubled: 1 x 1 into 3 x 2 gives 2 x 2, centred with one column of paper at the right.
      {"grown", Raster(1, 1, {40}), 3, 2, {40, 40, 255, 40, 40, 255}},
      // Tall into wide: 1 x 2 into 4 x 1 gives 1 x 1 (the mean), in column 1.
      {"tall", Raster(1, 2, {0, 100}), 4, 1, {255, 50, 255, 255}},
      {"empty", Raster(0, 0, {}), 2, 1, {255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GreyRaster scaled = ScaleToFit(c.raster, c.width, c.height);
    EXPECT_EQ(scaled.width, c.width);
    EXPECT_EQ(scaled.height, c.height);
    EXPECT_EQ(scaled.luminance, c.expected);
  }
}

TEST(BoxScaler, GivesWhatScaleToFitGivesWhateverOrderThePixelsComeIn) {
  // 7 x 5 with every value different, into boxes smaller, larger and of another shape.
  std::vector<std::uint8_t> luminance;
  for (int i = 0; i < 35; ++i) luminance.push_back(static_cast<std::uint8_t>(i * 7));
  const GreyRaster raster = Raster(7, 5, luminance);
  for (const auto& [width, height] : {std::pair{3, 2}, {16, 9}, {2, 8}, {7, 5}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    // The odd columns of every row first, from the bottom, then the even ones from the top.
    BoxScaler scaler(7, 5, width, height);
    const auto at = [&](int x, int y) { return luminance[static_cast<std::size_t>(y * 7 + x)]; };
    for (int y = 4; y >= 0; --y) {
      const std::vector<std::uint8_t> odd = {at(1, y), at(3, y), at(5, y)};
      scaler.AddRow(y, 1, 2, odd);
    }
    for (int y = 0; y < 5; ++y) {
      const std::vector<std::uint8_t> even = {at(0, y), at(2, y), at(4, y), at(6, y)};
      scaler.AddRow(y, 0, 2, even);
    }
    const GreyRaster scaled = scaler.Finish();
    EXPECT_EQ(scaled.width, width);
    EXPECT_EQ(scaled.luminance, ScaleToFit(raster, width, height).luminance);

    // Rows of one luminance given at once.
    GreyRaster banded = raster;
    std::fill_n(banded.luminance.begin() + 14, 14, std::uint8_t{90});
    BoxScaler band_scaler(7, 5, width, height);
    for (int y = 0; y < 5; ++y) {
      if (y == 2) {
        band_scaler.AddUniformRows(2, 4, 90);
      } else if (y == 3) {
        continue;
      } else {
        band_scaler.AddRow(y, 0, 1,
                           std::span(banded.luminance).subspan(static_cast<std::size_t>(y) * 7, 7));
      }
    }
    EXPECT_EQ(band_scaler.Finish().luminance, ScaleToFit(banded, width, height).luminance);
  }
}

// How much of source pixel `from` (of `source` across) lies in box pixel `to` (of `target`), in
// units where a source pixel is `target` long and a box pixel `source` long.
std::uint64_t Overlap(std::uint64_t source, std::uint64_t target, std::uint64_t from,
                      std::uint64_t to) {
  const std::uint64_t begin = std::max(from * target, to * source);
  const std::uint64_t end = std::min((from + 1) * target, (to + 1) * source);
  return end > begin ? end - begin : 0;
}

// Each box pixel is the mean of every source pixel weighted by how much of it the box pixel
// covers, rounded to the nearest, for sizes that shrink by whole and broken factors, keep a side,
// grow, and meet the box on either side.
TEST(BoxScaler, EachBoxPixelIsTheMeanOfWhatItCoversWeightedByHowMuch) {
  struct Size {
    int source_width;
    int source_height;
    int width;
    int height;
  };
  const Size sizes[] = {{600, 600, 88, 52}, {601, 37, 88, 52}, {88, 52, 88, 52},    {13, 1, 5, 5},
                        {3, 7, 11, 9},      {1, 1, 4, 3},      {255, 256, 17, 100}, {97, 3, 96, 3}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.source_width) + " x " + std::to_string(size.source_height) +
                 " into " + std::to_string(size.width) + " x " + std::to_string(size.height));
    const auto source_width = static_cast<std::size_t>(size.source_width);
    std::vector<std::uint8_t> luminance(source_width *
                                        static_cast<std::size_t>(size.source_height));
    std::uint32_t state = 12345;
    for (std::uint8_t& value : luminance) {
      state = state * 1103515245U + 12345U;
      value = static_cast<std::uint8_t>(state >> 24);
    }
    BoxScaler scaler(size.source_width, size.source_height, size.width, size.height);
    for (int y = 0; y < size.source_height; ++y) {
      scaler.AddRow(
          y, 0, 1,
          std::span(luminance).subspan(static_cast<std::size_t>(y) * source_width, source_width));
    }
    const GreyRaster box = scaler.Finish();
    const ScaledSize scaled =
        ScaledWithin(size.source_width, size.source_height, size.width, size.height);
    const int left = (size.width - scaled.width) / 2;
    const int top = (size.height - scaled.height) / 2;
    const std::uint64_t area = static_cast<std::uint64_t>(size.source_width) *
                               static_cast<std::uint64_t>(size.source_height);
    int wrong = 0;
    for (int ty = 0; ty < scaled.height && wrong < 3; ++ty) {
      for (int tx = 0; tx < scaled.width && wrong < 3; ++tx) {
        std::uint64_t sum = 0;
        for (int sy = 0; sy < size.source_height; ++sy) {
          const std::uint64_t down =
              Overlap(static_cast<std::uint64_t>(size.source_height),
                      static_cast<std::uint64_t>(scaled.height), static_cast<std::uint64_t>(sy),
                      static_cast<std::uint64_t>(ty));
          if (down == 0) continue;
          for (int sx = 0; sx < size.source_width; ++sx) {
            sum += down *
                   Overlap(source_width, static_cast<std::uint64_t>(scaled.width),
                           static_cast<std::uint64_t>(sx), static_cast<std::uint64_t>(tx)) *
                   luminance[static_cast<std::size_t>(sy) * source_width +
                             static_cast<std::size_t>(sx)];
          }
        }
        const auto expected = static_cast<int>((sum + area / 2) / area);
        const int got =
            box.luminance[static_cast<std::size_t>((top + ty) * size.width + left + tx)];
        if (got != expected) {
          ADD_FAILURE() << "box pixel " << tx << ", " << ty << ": " << got << ", not " << expected;
          ++wrong;
        }
      }
    }
  }
}

// A gradient from white at the top to black at the bottom, shrunk into a graphic: dithered at
// the size it is seen, each row holds about as much ink as its grey asks for.
TEST(ScaleToInk, DitheredAtTheTargetSizeEachRowKeepsTheShareOfInkOfItsGrey) {
  constexpr int kWidth = 300;
  constexpr int kHeight = 176;  // scaled to 88 x 52 exactly: the box has no paper around it
  GreyRaster gradient = Raster(kWidth, kHeight, {});
  for (int y = 0; y < kHeight; ++y) {
    gradient.luminance.insert(gradient.luminance.end(), kWidth,
                              static_cast<std::uint8_t>(255 - y * 255 / (kHeight - 1)));
  }
  const Graphic graphic = ScaleToInk(gradient, 88, 52, InkRule{.dither = true});
  ASSERT_EQ(graphic.width_pixels, 88);
  ASSERT_EQ(graphic.height_rows, 52);
  // Row by row, the ink so far keeps within half a row of what the grey so far asks for (error
  // diffusion puts a light row's ink into the rows after it, a few pixels at a time).
  const GreyRaster grey = ScaleToFit(gradient, 88, 52);
  int ink = 0;
  double wanted = 0;
  for (int y = 0; y < 52; ++y) {
    for (int x = 0; x < 88; ++x) {
      ink += graphic.Ink(x, y) ? 1 : 0;
      wanted +=
          (255.0 - grey.luminance[static_cast<std::size_t>(y) * 88 + static_cast<std::size_t>(x)]) /
          255;
    }
    EXPECT_NEAR(ink, wanted, 44.0) << "rows 0 to " << y;
  }
  // A threshold instead: all paper above the middle, all ink below.
  const Graphic thresholded = ScaleToInk(gradient, 88, 52, InkRule{});
  EXPECT_FALSE(thresholded.Ink(40, 10));
  EXPECT_TRUE(thresholded.Ink(40, 41));
}

TEST(CropToFit, CentresCuttingOrPaddingWithPaper) {
  Graphic small = formats::Drawn({"#.#"});
  small.name = "NAME";
  const Graphic padded = CropToFit(small, 5, 3);
  EXPECT_EQ(padded.name, "NAME");
  EXPECT_EQ(padded.row_bytes, 1u);
  EXPECT_TRUE(formats::SamePixels(padded, formats::Drawn({".....", ".#.#.", "....."})));
  EXPECT_TRUE(formats::SamePixels(CropToFit(formats::Drawn({"##..##..##", "..##..##.."}), 4, 1),
                                  formats::Drawn({".##."})));
  EXPECT_TRUE(formats::SamePixels(CropToFit(formats::Drawn({"#", ".", "#", "."}), 1, 2),
                                  formats::Drawn({".", "#"})));
}

// Over the visible width only: the bits of a last byte beyond it stay clear.
TEST(InvertInk, SwapsInkAndPaperWithinTheWidth) {
  Graphic graphic = formats::Drawn({"#.........#", "..........."});
  InvertInk(graphic);
  EXPECT_TRUE(formats::SamePixels(graphic, formats::Drawn({".#########.", "###########"})));
  EXPECT_EQ(graphic.rows, std::string("\x7F\xC0\xFF\xE0", 4));
}

// A colour picture written with each row twice is halved in its colours too; one whose ink
// rows pair up but whose colours do not is not taken for such a picture.
TEST(RasterTest, RowPairsOfAColourGraphicAreItsColoursToo) {
  Graphic graphic{"", 2, 4, 1, std::string("\xC0\xC0\x80\x80", 4)};
  graphic.palette = {{255, 255, 255}, {255, 0, 0}, {0, 0, 255}};
  graphic.colours = {1, 2, 1, 2, 2, 0, 2, 0};
  ASSERT_TRUE(EveryRowTwice(graphic));
  const Graphic halved = EachRowPairOnce(graphic);
  EXPECT_EQ(halved.height_rows, 2);
  EXPECT_EQ(halved.colours, (std::vector<std::uint8_t>{1, 2, 2, 0}));
  graphic.colours[2] = 2;  // red and blue are both ink: the ink rows still pair up
  EXPECT_FALSE(EveryRowTwice(graphic));
}

}  // namespace
}  // namespace meldix::imaging
