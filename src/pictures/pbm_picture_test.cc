/*
 * Checks the PBM writer and reader against bytes worked out by hand, against each other and
 * against GraphicsMagick. One small constant picture serves as the writer's input and as the rows
 * the reader must give back, so a change to it also means changing the literal bytes and digits in
 * the cases. Refusals are compared by their full message, byte positions included, so rewording a
 * problem in the reader breaks them.
 */
#include "pictures/pbm_picture.h"

#include <gtest/gtest.h>

#include <string>

#include "imaging/graphic.h"
#include "support/formats_test_support.h"
#include "support/library_bytes.h"

namespace meldix::pictures {
namespace {

using testing::Bytes;

// Eleven pixels take two bytes a row and leave five spare bits: the top row is 80 20, the last FF
// E0.
const imaging::Graphic kPicture = formats::Drawn({"#.........#", ".#.......#.", "###########"});

TEST(Pbm, WritesRawRowsWithTheBitsBeyondTheWidthClear) {
  imaging::Graphic graphic = kPicture;
  // Index 1 is the second byte of the top row, not the second row: 20 becomes 3F, and the writer
  // must still give 20.
  graphic.rows[1] = static_cast<char>(graphic.rows[1] | 0x1F);  // bits beyond the 11 pixels
  EXPECT_EQ(WritePbm(graphic, 1), "P4\n11 3\n" + Bytes({0x80, 0x20, 0x40, 0x40, 0xFF, 0xE0}));
  EXPECT_EQ(WritePbm(formats::Drawn({"#.", ".#"}), 2),
            "P4\n2 4\n" + Bytes({0x80, 0x80, 0x40, 0x40}));
  // A row wider than its pixels: only the bytes of the pixels.
  EXPECT_EQ(WritePbm(imaging::Graphic{"", 8, 1, 3, Bytes({0xAA, 0xBB, 0xCC})}, 1), "P4\n8 1\n\xAA");
}

TEST(Pbm, ReadsPlainAndRawWithComments) {
  struct Case {
    std::string bytes;
  };
  // The second case runs the digits of its last two rows together, so blanks between plain pixels
  // must be optional. The fourth has a tab before the raster and spare bits set.
  const Case cases[] = {
      {"P1\n11 3\n10000000001\n01000000010\n11111111111\n"},
      {"P1 # a comment\n# another\n11\n3 1 0 0 0 0 0 0 0 0 0 1\n0100000001011111111111"},
      {"P4\n11 3\n" + Bytes({0x80, 0x20, 0x40, 0x40, 0xFF, 0xE0})},
      {"P4 #c\n11 3\t" + Bytes({0x80, 0x3F, 0x40, 0x5F, 0xFF, 0xFF}) + "trailing bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const base::Read<imaging::Graphic> read = ReadPbm(c.bytes);
    // Stops the test here on a refusal, since the lines below dereference the image.
    ASSERT_TRUE(read.image) << read.problem;
    EXPECT_EQ(read.image->width_pixels, 11);
    EXPECT_EQ(read.image->row_bytes, 2u);
    EXPECT_EQ(read.image->rows, kPicture.rows);  // the bits beyond the width cleared
  }
  const base::Read<imaging::Graphic> round_trip = ReadPbm(WritePbm(kPicture, 1));
  ASSERT_TRUE(round_trip.image);
  EXPECT_EQ(round_trip.image->rows, kPicture.rows);
}

TEST(Pbm, ReportsWhatIsNotAPbmOrIsCutShort) {
  // Byte positions count from 0 but pixels from 1: in "1 0 2 1" after a 7-byte header, the 2 is
  // pixel 3 at byte 11. The oversized pictures carry no raster, so size must be checked before
  // length.
  formats::ExpectRefusals(
      ReadPbm,
      {
          {"", "this is not a PBM file: it begins with neither P1 nor P4"},
          {"P2\n1 1\n255\n0", "this is not a PBM file: it begins with neither P1 nor P4"},
          {"P4\n11",
           "the header's width and height are not both there: the file ends or holds "
           "something else at byte 5"},
          {"P1\n2 x",
           "the header's width and height are not both there: the file ends or holds "
           "something else at byte 5"},
          {"P4\n11 3\n" + Bytes({0x80, 0x20, 0x40}),
           "the raster is cut short: 6 bytes are needed but the file ends at byte 11"},
          {"P4\n11 3", "the raster is cut short: 6 bytes are needed but the file ends at byte 7"},
          {"P4\n1 1", "the raster is cut short: 1 byte is needed but the file ends at byte 6"},
          {"P1\n2 2\n1 0 1", "pixel 4 is missing: the file ends at byte 12"},
          {"P1\n2 2\n1 0 2 1", "pixel 3 is not 0 or 1: at byte 11"},
          {"P4\n99999 99999\n",
           "the picture is too large: 99,999 x 99,999 pixels, more than 65,535 on a side or "
           "16,777,216 in all"},
          {"P4\n70000 1\n",
           "the picture is too large: 70,000 x 1 pixels, more than 65,535 on a side "
           "or 16,777,216 in all"},
          {"P4\n9999999999 1\n",
           "the header's width and height are not both there: the file ends "
           "or holds something else at byte 3"},
      });
}

TEST(Pbm, GraphicsMagickReadsWhatIsWritten) {
  formats::ExpectGraphicsMagickReads(WritePbm(kPicture, 2), "PBM", kPicture, 2);
}

}  // namespace
}  // namespace meldix::pictures
