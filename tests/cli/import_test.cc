// `meldix convert` bringing today's pictures in: BMP, GIF and JPEG told by content, grey kept
// grey until the target's size is known (scaled, then thresholded or dithered there), and a
// picture of any size scaled while it is read. GraphicsMagick makes the pictures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/shell.h"
#include "support/text_lines.h"

namespace meldix::testing {
namespace {

using ImportTest = CliTest;

// Runs `command` (GraphicsMagick) and fails the test when it does not succeed.
void Make(const std::string& command) { ASSERT_EQ(Shell(command.c_str()), 0) << command; }

// The inked pixels of row `y` of a Print Shop data file's first graphic (88 x 52).
int InkInPrintShopRow(const std::string& data, int y) {
  int ink = 0;
  for (int x = 0; x < 88; ++x) {
    const auto byte = static_cast<unsigned char>(data[static_cast<std::size_t>(y * 11 + x / 8)]);
    ink += (byte >> (7 - x % 8)) & 1;
  }
  return ink;
}

// Each kind, under a name that says another: read by its content, its grey (luminance 100)
// ink below the threshold.
TEST_F(ImportTest, BmpGifAndJpegAreReadByContentAsGreyPictures) {
  ASSERT_TRUE(GraphicsMagickInstalled());
  for (const std::string kind : {"BMP", "GIF", "JPEG"}) {
    SCOPED_TRACE(kind);
    Make("gm convert -size 16x4 'xc:#646464' " + kind + ":'" + Path(kind + ".art") + "'");
    const CliRun run = Run({"convert", kind + ".art", "--to", "pbm", "-o", kind});
    ASSERT_EQ(run.status, 0) << run.err;
    const Pbm pbm = ParsePbm(temp.Read(kind + "/" + kind + ".pbm"));
    EXPECT_EQ(pbm.width, 16);
    EXPECT_EQ(std::count(pbm.black.begin(), pbm.black.end(), true), 64);
  }
  const CliRun listed = Run({"list", "GIF.art", "--json"});
  EXPECT_NE(listed.out.find("\"gif\""), std::string::npos) << listed.out;
}

// A gradient from white at the top to black at the bottom, shrunk to Print Shop's 88 x 52 and
// dithered there: each row's share of ink follows its grey (dithered at the source's size and
// scaled after, it would be paper above the middle and ink below).
TEST_F(ImportTest, DitherDiffusesAtTheTargetSize) {
  ASSERT_TRUE(GraphicsMagickInstalled());
  Make("gm convert -size 300x176 gradient:white-black '" + Path("ramp.png") + "'");
  const CliRun run =
      Run({"convert", "ramp.png", "--to", "ps", "--fit", "scale", "--dither", "-o", "ramp"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.err).front(), "ramp.png: is 300 x 176: scaled to 88 x 52");
  const std::string data = temp.Read("ramp.dat");
  ASSERT_EQ(data.size(), 572u);
  for (int y = 2; y < 50; y += 4) {
    SCOPED_TRACE(y);
    const double expected = 88.0 * (y + 0.5) / 52.0;  // ink grows with the darkness
    EXPECT_NEAR(InkInPrintShopRow(data, y), expected, 14.0);
  }
}

// 25,000,000 pixels are more than a picture read whole may have, but --fit scale reads it
// straight into the target's box; without --fit the limit is the reason given.
TEST_F(ImportTest, AHugePictureConvertsWhenScaledWhileRead) {
  ASSERT_TRUE(GraphicsMagickInstalled());
  Make("gm convert -size 5000x5000 'xc:#646464' -depth 8 '" + Path("huge.png") + "'");
  CliRun run = Run({"convert", "huge.png", "--to", "ps", "--fit", "scale", "-o", "small"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.err).front(), "huge.png: is 5000 x 5000: scaled to 88 x 52");
  const std::string data = temp.Read("small.dat");
  ASSERT_EQ(data.size(), 572u);
  EXPECT_EQ(InkInPrintShopRow(data, 26), 52);  // centred, square: 52 columns of ink
  run = Run({"convert", "huge.png", "--to", "pm", "--fit", "scale", "-o", "wide"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.err).front(), "huge.png: is 5000 x 5000: scaled to 255 x 255");
  run = Run({"convert", "huge.png", "--to", "ps", "-o", "refused"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("more than 16,777,216"), std::string::npos) << run.err;
}

// Every target of Print Shop's box takes the same pictures with --fit scale: a colour one too
// (read in colour, scaled as it is read) and from every reader (a GIF's logical screen of
// 8,192 x 4,096 with a pixel of image on it).
TEST_F(ImportTest, EveryTargetOfOneBoxScalesTheSamePictures) {
  ASSERT_TRUE(GraphicsMagickInstalled());
  Make("gm convert -size 5000x5000 'xc:#FF0000' -depth 8 '" + Path("huge.png") + "'");
  temp.Write("screen.gif", std::string("GIF89a\x00\x20\x00\x10\x80\x00\x00", 13) +
                               std::string("\0\0\0\xFF\xFF\xFF", 6) +
                               std::string(",\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;", 16));
  struct Case {
    std::string source;
    std::string note;
  };
  const Case cases[] = {
      {"huge.png", "huge.png: is 5000 x 5000: scaled to 88 x 52"},
      {"screen.gif", "screen.gif: is 8192 x 4096: scaled to 88 x 52"},
  };
  for (const Case& c : cases) {
    for (const std::string target : {"printshop-gs", "apple2", "ps"}) {
      SCOPED_TRACE(c.source + " to " + target);
      const std::string out = target + "-" + c.source;
      const CliRun run = Run({"convert", c.source, "--to", target, "--fit", "scale", "-o", out});
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(Lines(run.err).front(), c.note);
    }
  }
  // The colours stay: a red picture is a red graphic (of the yellow, magenta and cyan planes,
  // magenta alone) over the square it fills.
  const std::vector<std::string> files = FilesIn("printshop-gs-huge.png");
  ASSERT_EQ(files.size(), 1u);
  const std::string planes = temp.Read("printshop-gs-huge.png/" + files.front());
  ASSERT_EQ(planes.size(), 3 * 572u);
  EXPECT_EQ(InkInPrintShopRow(planes.substr(0, 572), 26), 0);
  EXPECT_EQ(InkInPrintShopRow(planes.substr(572, 572), 26), 52);
  EXPECT_EQ(InkInPrintShopRow(planes.substr(1144), 26), 0);
}

}  // namespace
}  // namespace meldix::testing
