#include "pictures/jpeg_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/raster.h"
#include "support/formats_test_support.h"
#include "support/graphics_magick.h"
#include "support/shell.h"

namespace meldix::pictures {
namespace {

// 37 x 21 of soft colour, as photographs and scans are (JPEG smears hard edges).
std::string Source() {
  std::string ppm = "P6\n37 21\n255\n";
  for (int y = 0; y < 21; ++y) {
    for (int x = 0; x < 37; ++x) {
      ppm += static_cast<char>(x * 6);
      ppm += static_cast<char>(y * 11);
      ppm += static_cast<char>(200 - x * 2 - y * 3);
    }
  }
  return ppm;
}

TEST(Jpeg, ReadsWhatGraphicsMagickWritesAsItReadsIt) {
  if (!meldix::testing::GraphicsMagickInstalled()) {
    GTEST_SKIP() << "GraphicsMagick (gm) is not installed";
  }
  meldix::testing::TempDirectory temp;
  temp.Write("in.ppm", Source());
  const std::string kinds[] = {"", "-interlace Line", "-colorspace gray", "-colorspace CMYK",
                               "-sampling-factor 1x1 -quality 100"};
  for (const std::string& kind : kinds) {
    SCOPED_TRACE(kind);
    const std::string command = "cd '" + temp.str() + "' && gm convert in.ppm " + kind + " out.jpg";
    ASSERT_EQ(meldix::testing::Shell(command.c_str()), 0) << command;
    const std::string jpeg = temp.Read("out.jpg");
    EXPECT_EQ(IdentifyJpeg(jpeg, "out.jpg"), 100);
    const meldix::testing::Pgm expected =
        meldix::testing::ReadGreyWithGraphicsMagick(temp.str() + "/out.jpg");
    ASSERT_EQ(expected.width, 37);
    const base::Read<imaging::GreyRaster> read = ReadJpeg(jpeg);
    ASSERT_TRUE(read.image) << read.problem;
    ASSERT_EQ(read.image->width, 37);
    ASSERT_EQ(read.image->height, 21);
    // Both decode the same samples; the grey is made by different sums.
    for (std::size_t i = 0; i < expected.luminance.size(); ++i) {
      ASSERT_NEAR(read.image->luminance[i], expected.luminance[i], 3) << "pixel " << i;
    }
    const base::Read<imaging::GreyRaster> scaled = ReadJpeg(jpeg, 12, 7);
    ASSERT_TRUE(scaled.image) << scaled.problem;
    EXPECT_EQ(scaled.image->luminance, imaging::ScaleToFit(*read.image, 12, 7).luminance);
  }
}

TEST(Jpeg, RefusesWhatItCannotReadWithTheReason) {
  EXPECT_EQ(IdentifyJpeg("\xFF\xD8\xFF\xE0", "x"), 95);
  EXPECT_EQ(IdentifyJpeg("GIF89a", "x.jpg"), 0);
  if (!meldix::testing::GraphicsMagickInstalled()) {
    GTEST_SKIP() << "GraphicsMagick (gm) is not installed";
  }
  meldix::testing::TempDirectory temp;
  temp.Write("in.ppm", Source());
  const std::string command = "cd '" + temp.str() + "' && gm convert in.ppm out.jpg";
  ASSERT_EQ(meldix::testing::Shell(command.c_str()), 0) << command;
  const std::string jpeg = temp.Read("out.jpg");
  std::string huge = jpeg;
  // The frame header (SOF0): its height and width, made 30,000 x 40,000.
  const std::size_t frame = huge.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  huge.replace(frame + 5, 4, std::string("\x75\x30\x9C\x40", 4));
  formats::ExpectRefusals(
      [](const std::string& bytes) { return ReadJpeg(bytes); },
      {
          {"GIF89a",
           "this is not a JPEG file: it does not begin with a start-of-image "
           "marker"},
          {jpeg.substr(0, 20), "the JPEG does not decode: JPEG datastream contains no image"},
          {jpeg.substr(0, jpeg.size() - 30),
           "the JPEG is cut short: the file ends before its last row"},
          {huge,
           "the picture is too large: 40,000 x 30,000 pixels, more than "
           "16,777,216"},
      });
}

// Each scan of a progressive picture goes over all of it: a file of many tiny scans is refused
// past 256 (as djpeg -maxscans), before they are decoded; one within them is read.
TEST(Jpeg, RefusesAProgressivePictureOfTooManyScans) {
  if (!meldix::testing::GraphicsMagickInstalled()) {
    GTEST_SKIP() << "GraphicsMagick (gm) is not installed";
  }
  meldix::testing::TempDirectory temp;
  temp.Write("in.ppm", Source());
  const std::string command =
      "cd '" + temp.str() + "' && gm convert in.ppm -interlace Line -colorspace gray out.jpg";
  ASSERT_EQ(meldix::testing::Shell(command.c_str()), 0) << command;
  const std::string jpeg = temp.Read("out.jpg");
  // The last scan, from its marker to the end of its data, given again and again: libjpeg
  // takes a scan of bands already read as a warning and reads it once more.
  const std::size_t last_scan = jpeg.rfind("\xFF\xDA");
  ASSERT_NE(last_scan, std::string::npos);
  const std::string scan = jpeg.substr(last_scan, jpeg.size() - 2 - last_scan);
  const auto with_scans = [&](int more) {
    std::string bytes = jpeg.substr(0, jpeg.size() - 2);
    for (int i = 0; i < more; ++i) bytes += scan;
    return bytes + "\xFF\xD9";
  };
  EXPECT_TRUE(ReadJpeg(with_scans(200)).image);
  const base::Read<imaging::GreyRaster> refused = ReadJpeg(with_scans(300), 12, 7);
  EXPECT_FALSE(refused.image);
  EXPECT_EQ(refused.problem,
            "the JPEG is progressive in more than 256 scans, more than MELDIX reads (a picture "
            "needs a few dozen)");
}

}  // namespace
}  // namespace meldix::pictures
