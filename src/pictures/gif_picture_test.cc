/*
 * Tests the GIF reader on files that GraphicsMagick makes in a temporary directory, and on bytes
 * built by hand for the refusals. Source and Convert prepare the input, then ReadGif or
 * ReadGifImage decodes it, and the result is compared with GraphicsMagick's own reading or with
 * pixels written out here. Tests that need gm are skipped when it is not installed; the refusals
 * run without it.
 */
#include "pictures/gif_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/graphic.h"
#include "imaging/raster.h"
#include "support/formats_test_support.h"
#include "support/graphics_magick.h"
#include "support/shell.h"

namespace meldix::pictures {
namespace {

// `options` and the target, as gm convert takes them, applied to the sources in `temp`.
void Convert(const meldix::testing::TempDirectory& temp, const std::string& sources,
             const std::string& options, const std::string& target) {
  // Runs inside the temporary directory, so sources and target are plain file names. The options
  // are not quoted here: the shell splits them into words, and an option that holds parentheses
  // has to bring its own quotes.
  const std::string command =
      "cd '" + temp.str() + "' && gm convert " + sources + " " + options + " '" + target + "'";
  ASSERT_EQ(meldix::testing::Shell(command.c_str()), 0) << command;
}

// 23 x 9 of greys and a red, so that a colour can be made transparent.
std::string Source() {
  std::string ppm = "P6\n23 9\n255\n";
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 23; ++x) {
      // Pixel 0 is red, since x + y is 0 there; the transparency check below relies on it.
      const bool red = (x + y) % 5 == 0;
      // Stays within 0 to 249, so no grey equals the 255 of paper. The picture has 207 pixels, so
      // its colours fit a GIF's map of 256.
      const auto grey = static_cast<char>((x * 11 + y * 17) % 250);
      ppm += red ? '\xFF' : grey;
      ppm += red ? '\0' : grey;
      ppm += red ? '\0' : grey;
    }
  }
  return ppm;
}

TEST(Gif, ReadsTheFirstImageAsGraphicsMagickDoes) {
  if (!meldix::testing::GraphicsMagickInstalled()) {
    GTEST_SKIP() << "GraphicsMagick (gm) is not installed";
  }
  meldix::testing::TempDirectory temp;
  temp.Write("in.ppm", Source());
  // All black, so reading the second frame by mistake would show at once.
  temp.Write("other.pgm", "P5\n23 9\n255\n" + std::string(23 * 9, '\0'));
  struct Case {
    std::string sources;
    std::string options;
  };
  // 9 rows are enough to use all four interlace passes: the rows are stored in the order 0, 8, 4,
  // 2, 6, 1, 3, 5, 7.
  const Case cases[] = {
      {"in.ppm", ""},
      {"in.ppm", "-interlace Line"},
      {"in.ppm", "-transparent red"},
      {"in.ppm", "-interlace Line -transparent red"},
      {"in.ppm other.pgm", ""},  // two frames: the first is read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sources + " " + c.options);
    Convert(temp, c.sources, c.options, "out.gif");
    const std::string gif = temp.Read("out.gif");
    // 95 for the signature and 5 for the .gif name.
    EXPECT_EQ(IdentifyGif(gif, "out.gif"), 100);
    const meldix::testing::Pgm expected =
        meldix::testing::ReadGreyWithGraphicsMagick(temp.str() + "/out.gif");
    ASSERT_EQ(expected.width, 23);
    const base::Read<imaging::GreyRaster> read = ReadGif(gif);
    ASSERT_TRUE(read.image) << read.problem;
    ASSERT_EQ(read.image->width, 23);
    ASSERT_EQ(read.image->height, 9);
    for (std::size_t i = 0; i < expected.luminance.size(); ++i) {
      // One level of slack, as the two programs may round the luminance of red differently.
      ASSERT_NEAR(read.image->luminance[i], expected.luminance[i], 1) << "pixel " << i;
    }
    if (c.options.find("transparent") != std::string::npos) {
      EXPECT_EQ(read.image->luminance[0], 255);  // red, made clear: paper
    }
    const base::Read<imaging::GreyRaster> scaled = ReadGif(gif, 10, 6);
    ASSERT_TRUE(scaled.image) << scaled.problem;
    // Scaling while decoding has to match scaling the finished raster exactly, with no slack, for
    // interlaced files too, whose rows arrive out of order.
    EXPECT_EQ(scaled.image->luminance, imaging::ScaleToFit(*read.image, 10, 6).luminance);
  }
}

TEST(Gif, PutsTheImageInItsPlaceOnTheScreen) {
  if (!meldix::testing::GraphicsMagickInstalled()) {
    GTEST_SKIP() << "GraphicsMagick (gm) is not installed";
  }
  meldix::testing::TempDirectory temp;
  temp.Write("in.pgm", "P2\n2 2\n255\n0 0\n0 0\n");
  // A screen of 5 x 4 with the 2 x 2 black image at column 2, row 1. It fits, so the whole screen
  // is read: the black pixels are 7 and 8 in row 1, and 12 and 13 in row 2.
  Convert(temp, "in.pgm", "-page 5x4+2+1", "out.gif");
  const base::Read<imaging::GreyRaster> read = ReadGif(temp.Read("out.gif"));
  ASSERT_TRUE(read.image) << read.problem;
  EXPECT_EQ(read.image->width, 5);
  EXPECT_EQ(read.image->luminance,
            (std::vector<std::uint8_t>{255, 255, 255, 255, 255, 255, 255, 0,   0,   255,  //
                                       255, 255, 0,   0,   255, 255, 255, 255, 255, 255}));
}

// A GIF that carries colour is a colour graphic of the screen: each pixel its colour, the
// transparent one (a grey) and the screen around the image white; one of greys stays grey.
TEST(Gif, ColoursComeAsAColourGraphic) {
  if (!meldix::testing::GraphicsMagickInstalled()) {
    GTEST_SKIP() << "GraphicsMagick (gm) is not installed";
  }
  meldix::testing::TempDirectory temp;
  // 3 x 2: red, blue, grey 11; blue, grey 11, orange.
  temp.Write("in.ppm", std::string("P6\n3 2\n255\n\xFF\0\0\0\0\xFF\x0B\x0B\x0B"
                                   "\0\0\xFF\x0B\x0B\x0B\xFF\x66\0",
                                   29));
  temp.Write("grey.pgm", "P2\n2 1\n255\n0 90\n");
  // The image reaches the right and bottom edges exactly (2 + 3 = 5 and 1 + 2 = 3), which still
  // counts as fitting. Grey 11 turns clear, so the last pixel of the image's first row and the
  // middle one of its second come out white.
  Convert(temp, "in.ppm", "-transparent 'rgb(11,11,11)' -page 5x3+2+1", "out.gif");
  const base::Read<GifImage> read = ReadGifImage(temp.Read("out.gif"));
  ASSERT_TRUE(read.image) << read.problem;
  ASSERT_TRUE(read.image->colour);
  const imaging::Graphic& colour = *read.image->colour;
  ASSERT_EQ(colour.width_pixels, 5);
  ASSERT_EQ(colour.height_rows, 3);
  constexpr imaging::PaletteColour kW{255, 255, 255};
  constexpr imaging::PaletteColour kR{255, 0, 0};
  constexpr imaging::PaletteColour kB{0, 0, 255};
  constexpr imaging::PaletteColour kO{255, 0x66, 0};
  const std::vector<imaging::PaletteColour> expected = {kW, kW, kW, kW, kW,  //
                                                        kW, kW, kR, kB, kW,  //
                                                        kW, kW, kB, kW, kO};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Compared through the palette, so the order of its entries does not matter.
    EXPECT_EQ(colour.palette[colour.colours[i]], expected[i]) << "pixel " << i;
  }
  Convert(temp, "grey.pgm", "", "grey.gif");
  const base::Read<GifImage> grey = ReadGifImage(temp.Read("grey.gif"));
  ASSERT_TRUE(grey.image) << grey.problem;
  EXPECT_FALSE(grey.image->colour);
}

TEST(Gif, RefusesWhatItCannotReadWithTheReason) {
  EXPECT_EQ(IdentifyGif("GIF89a", "x"), 95);
  // The name alone earns nothing; its 5 points are only added to a signature that matches.
  EXPECT_EQ(IdentifyGif("BM", "x.gif"), 0);
  // A screen of 2 x 1, no colour map, and at once the end.
  const std::string no_image = std::string("GIF89a\x02\x00\x01\x00\x00\x00\x00;", 14);
  // A screen of 40,000 x 30,000 with a colour map of 2, and an image as large.
  const std::string huge = std::string("GIF89a\x40\x9C\x30\x75\x80\x00\x00", 13) +
                           std::string("\0\0\0\xFF\xFF\xFF", 6) +
                           std::string(",\0\0\0\0\x40\x9C\x30\x75\0\x02\x02\x44\x01\0;", 16);
  // The lambda supplies ReadGif's default arguments. "PK" is refused before giflib is opened,
  // while the cut "GIF89a" passes that check and fails on its screen size. The huge size is stored
  // low byte first: 40 9C is 40,000 and 30 75 is 30,000. It is refused before any line is decoded.
  formats::ExpectRefusals(
      [](const std::string& bytes) { return ReadGif(bytes); },
      {
          {"PK",
           "this is not a GIF file: it does not begin with \"GIF87a\" or "
           "\"GIF89a\""},
          {"GIF89a\x01", "the GIF does not decode: No screen descriptor detected"},
          {no_image, "the GIF holds no image"},
          {huge,
           "the picture is too large: 40,000 x 30,000 pixels, more than "
           "16,777,216"},
      });
  // With a box the limit is 16 times higher, but 1,200,000,000 pixels are beyond that as well.
  EXPECT_EQ(ReadGif(huge, 88, 52).problem,
            "the picture is too large: 40,000 x 30,000 pixels, more than 268,435,456");
}

}  // namespace
}  // namespace meldix::pictures
