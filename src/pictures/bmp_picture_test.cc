#include "pictures/bmp_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/graphic.h"
#include "imaging/raster.h"
#include "support/formats_test_support.h"
#include "support/graphics_magick.h"
#include "support/library_bytes.h"
#include "support/shell.h"

namespace meldix::pictures {
namespace {

using meldix::testing::Bytes;

std::string Little(std::uint32_t value, int length) {
  std::string bytes;
  for (int i = 0; i < length; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// A BMP made by hand with a 40-byte header: `rows` as stored (padded by the caller), in file
// order; `after_header` holds masks or the palette.
std::string HandMadeBmp(int width, int height, int bits, std::uint32_t compression,
                        const std::string& after_header, const std::vector<std::string>& rows,
                        std::uint32_t colours_used = 0) {
  std::string pixels;
  for (const std::string& row : rows) pixels += row;
  const auto offset = static_cast<std::uint32_t>(54 + after_header.size());
  return "BM" + Little(offset + static_cast<std::uint32_t>(pixels.size()), 4) + Little(0, 4) +
         Little(offset, 4) + Little(40, 4) + Little(static_cast<std::uint32_t>(width), 4) +
         Little(static_cast<std::uint32_t>(height), 4) + Little(1, 2) +
         Little(static_cast<std::uint32_t>(bits), 2) + Little(compression, 4) +
         Little(static_cast<std::uint32_t>(pixels.size()), 4) + Little(2835, 4) + Little(2835, 4) +
         Little(colours_used, 4) + Little(0, 4) + after_header + pixels;
}

TEST(Bmp, ReadsTheLayoutsGraphicsMagickDoesNotWrite) {
  const std::string grey_palette = Bytes({0, 0, 0, 0, 255, 255, 255, 0, 100, 100, 100, 0});
  struct Case {
    std::string name;
    std::string bmp;
    std::vector<std::uint8_t> luminance;  // 2 x 2, top row first
  };
  const Case cases[] = {
      {"1 bit, top-down",
       HandMadeBmp(2, -2, 1, 0, grey_palette.substr(0, 8),
                   {Bytes({0x80, 0, 0, 0}), Bytes({0x40, 0, 0, 0})}),
       {255, 0, 0, 255}},
      {"4 bits, three colours used",
       HandMadeBmp(2, 2, 4, 0, grey_palette, {Bytes({0x21, 0, 0, 0}), Bytes({0x02, 0, 0, 0})}, 3),
       {0, 100, 100, 255}},
      // Rows bottom first: a run of two of colour 1, end of row; three pixels as they stand
      // (the third past the width), padded; end of picture.
      {"8 bits, run-length",
       HandMadeBmp(2, 2, 8, 1, grey_palette, {Bytes({2, 1, 0, 0, 0, 3, 2, 0, 1, 0, 0, 1})}, 3),
       {100, 0, 255, 255}},
      // A run of three alternating 2 and 1, the third cut by the width; a move up a row; end.
      {"4 bits, run-length with a move",
       HandMadeBmp(2, 2, 4, 2, grey_palette, {Bytes({3, 0x21, 0, 2, 1, 1, 0, 1})}, 3),
       {255, 255, 100, 255}},
      // The picture ends with its last row: runs after it (of a colour past the palette here),
      // and no end of picture, are not read.
      {"8 bits, run-length past the last row",
       HandMadeBmp(2, 1, 8, 1, grey_palette, {Bytes({2, 2, 0, 0, 255, 9, 255, 9})}, 3),
       {100, 100}},
      {"16 bits, 5-5-5",
       HandMadeBmp(2, 2, 16, 0, "", {Bytes({0xFF, 0x7F, 0, 0}), Bytes({0, 0, 0xFF, 0x7F})}),
       {0, 255, 255, 0}},
      {"16 bits, 5-6-5 fields",
       HandMadeBmp(2, -2, 16, 3, Little(0xF800, 4) + Little(0x07E0, 4) + Little(0x001F, 4),
                   {Bytes({0xFF, 0xFF, 0x1F, 0}), Bytes({0, 0, 0, 0})}),
       {255, 29, 0, 0}},
      {"32 bits, the fourth byte padding",
       HandMadeBmp(2, 1, 32, 0, "", {Bytes({50, 50, 50, 0, 200, 200, 200, 77})}),
       {50, 200}},
      {"32 bits, alpha fields",
       HandMadeBmp(
           2, 1, 32, 6,
           Little(0xFF0000, 4) + Little(0xFF00, 4) + Little(0xFF, 4) + Little(0xFF000000, 4),
           {Bytes({0, 0, 0, 0, 0, 0, 0, 255})}),
       {255, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IdentifyBmp(c.bmp, "x.bmp"), 100);
    const base::Read<imaging::GreyRaster> read = ReadBmp(c.bmp);
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_EQ(read.image->luminance, c.luminance);
  }
}

// A BMP that carries colour is a colour graphic, each pixel its colour (those the runs skip
// white); one of greys stays grey.
TEST(Bmp, ColoursComeAsAColourGraphic) {
  using imaging::PaletteColour;
  constexpr PaletteColour kWhite{255, 255, 255};
  const std::string palette = Bytes({0, 0, 255, 0, 255, 0, 0, 0});  // red, blue
  struct Case {
    std::string name;
    std::string bmp;
    std::vector<PaletteColour> colours;  // top row first; empty: no colour graphic
  };
  const Case cases[] = {
      // Bottom row: one red, end of row; top row: one blue, end of picture.
      {"8 bits, run-length",
       HandMadeBmp(2, 2, 8, 1, palette, {Bytes({1, 0, 0, 0, 1, 1, 0, 1})}, 2),
       {{0, 0, 255}, kWhite, {255, 0, 0}, kWhite}},
      {"24 bits",
       HandMadeBmp(2, 1, 24, 0, "", {Bytes({0, 0x66, 0xFF, 255, 255, 255, 0, 0})}),
       {{255, 0x66, 0}, kWhite}},
      {"16 bits, 5-6-5 fields",
       HandMadeBmp(2, -1, 16, 3, Little(0xF800, 4) + Little(0x07E0, 4) + Little(0x001F, 4),
                   {Bytes({0x00, 0xF8, 0xE0, 0x07})}),
       {{255, 0, 0}, {0, 255, 0}}},
      {"4 bits of greys",
       HandMadeBmp(2, 1, 4, 0, Bytes({0, 0, 0, 0, 90, 90, 90, 0}), {Bytes({0x01, 0, 0, 0})}, 2),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const base::Read<BmpImage> read = ReadBmpImage(c.bmp);
    ASSERT_TRUE(read.image) << read.problem;
    ASSERT_EQ(read.image->colour.has_value(), !c.colours.empty());
    if (!read.image->colour) continue;
    std::vector<PaletteColour> colours;
    for (const std::uint8_t index : read.image->colour->colours) {
      colours.push_back(read.image->colour->palette[index]);
    }
    EXPECT_EQ(colours, c.colours);
  }
}

// Pictures that GraphicsMagick wrote, each read as GraphicsMagick reads it back.
TEST(Bmp, ReadsWhatGraphicsMagickWritesInEveryDepth) {
  if (!meldix::testing::GraphicsMagickInstalled()) {
    GTEST_SKIP() << "GraphicsMagick (gm) is not installed";
  }
  meldix::testing::TempDirectory temp;
  // 19 x 7, in colour and grey.
  std::string ppm = "P6\n19 7\n255\n";
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 19; ++x) {
      ppm += static_cast<char>(x * 13);
      ppm += static_cast<char>(y * 36);
      ppm += static_cast<char>((x * y * 7) % 256);
    }
  }
  temp.Write("in.ppm", ppm);
  struct Case {
    std::string options;
    int bits;
    int header_bytes;
  };
  const Case cases[] = {
      {"-monochrome BMP3:", 1, 40},           {"-colors 16 BMP3:", 4, 40},
      {"-colors 200 BMP3:", 8, 40},           {"BMP3:", 24, 40},
      {"-type TrueColorMatte BMP:", 32, 108}, {"BMP2:", 24, 12},
      {"-colors 200 BMP2:", 8, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string command =
        "gm convert '" + temp.str() + "/in.ppm' " + c.options.substr(0, c.options.rfind(' ') + 1) +
        "'" + c.options.substr(c.options.rfind(' ') + 1) + temp.str() + "/out.bmp'";
    ASSERT_EQ(meldix::testing::Shell(command.c_str()), 0) << command;
    const std::string bmp = temp.Read("out.bmp");
    ASSERT_EQ(static_cast<int>(static_cast<unsigned char>(bmp[14])), c.header_bytes);
    ASSERT_EQ(static_cast<int>(static_cast<unsigned char>(bmp[c.header_bytes == 12 ? 24 : 28])),
              c.bits);
    const meldix::testing::Pgm expected =
        meldix::testing::ReadGreyWithGraphicsMagick(temp.str() + "/out.bmp");
    ASSERT_EQ(expected.width, 19);
    const base::Read<imaging::GreyRaster> read = ReadBmp(bmp);
    ASSERT_TRUE(read.image) << read.problem;
    ASSERT_EQ(read.image->width, 19);
    ASSERT_EQ(read.image->height, 7);
    for (std::size_t i = 0; i < expected.luminance.size(); ++i) {
      ASSERT_NEAR(read.image->luminance[i], expected.luminance[i], 1) << "pixel " << i;
    }
    // Scaled while it is read, as a whole one is scaled.
    const base::Read<imaging::GreyRaster> scaled = ReadBmp(bmp, 8, 5);
    ASSERT_TRUE(scaled.image) << scaled.problem;
    EXPECT_EQ(scaled.image->luminance, imaging::ScaleToFit(*read.image, 8, 5).luminance);
  }
}

TEST(Bmp, TellsItsFilesByContent) {
  const std::string bmp = HandMadeBmp(1, 1, 24, 0, "", {Bytes({0, 0, 0, 0})});
  EXPECT_EQ(IdentifyBmp(bmp, "x.bmp"), 100);
  EXPECT_EQ(IdentifyBmp(bmp, "picture"), 95);
  EXPECT_EQ(IdentifyBmp("BM", "x.BMP"), 25);
  EXPECT_EQ(IdentifyBmp("\x89PNG\r\n\x1a\n", "x.bmp"), 0);
}

TEST(Bmp, RefusesWhatItCannotReadWithTheReason) {
  const std::string palette = Bytes({0, 0, 0, 0, 255, 255, 255, 0});
  std::string huge = HandMadeBmp(1, 1, 1, 0, palette, {Bytes({0, 0, 0, 0})});
  huge.replace(18, 8, Little(5000, 4) + Little(5000, 4));
  std::string bad_header = HandMadeBmp(1, 1, 24, 0, "", {Bytes({0, 0, 0, 0})});
  bad_header[14] = 41;
  std::string two_bits = HandMadeBmp(1, 1, 24, 0, "", {Bytes({0, 0, 0, 0})});
  two_bits[28] = 2;
  formats::ExpectRefusals(
      [](const std::string& bytes) { return ReadBmp(bytes); },
      {
          {"", "this is not a BMP file: it does not begin with \"BM\""},
          {"BM\x10", "the BMP header is cut short: the file ends at byte 3"},
          {bad_header,
           "the BMP header of 41 bytes is of no kind known (12, 40, 52, 56, 64, 108 "
           "or 124 bytes)"},
          {two_bits, "a BMP of 2 bits a pixel is not read (1, 4, 8, 16, 24 or 32 bits)"},
          {HandMadeBmp(1, 1, 8, 1, palette, {Bytes({1, 0, 0})}, 2),
           "the run-length pixel data is cut short: the file ends at byte 65"},
          {HandMadeBmp(1, 1, 8, 1, palette, {Bytes({1, 7, 0, 1})}, 2),
           "pixel 1 of row 1 is colour 7 of a palette of 2"},
          {HandMadeBmp(0, 1, 24, 0, "", {}), "the BMP header gives a size of 0 x 1 pixels"},
          {huge, "the picture is too large: 5,000 x 5,000 pixels, more than 16,777,216"},
          {HandMadeBmp(2, 2, 24, 0, "", {Bytes({0, 0, 0, 0, 0, 0, 0, 0})}),
           "the pixel data is cut short: the file ends at byte 62, the rows need 70"},
          {HandMadeBmp(1, 1, 8, 0, palette, {Bytes({2, 0, 0, 0})}, 2),
           "pixel 1 of row 1 is colour 2 of a palette of 2"},
          {HandMadeBmp(1, 1, 8, 0, palette, {Bytes({0, 0, 0, 0})}, 200),
           "the BMP palette of 200 colours is cut short: the file ends at byte 66"},
      });
  // Scaled, the same header is no problem: the picture has no pixel data, which is.
  EXPECT_EQ(ReadBmp(huge, 88, 52).problem,
            "the pixel data is cut short: the file ends at byte 66, the rows need 3,140,062");
}

}  // namespace
}  // namespace meldix::pictures
