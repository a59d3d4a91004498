/*
 * Checks how shape records are decoded and built: four header bytes are parsed, turned back into
 * bytes and compared with the standard header, and whole records are taken from the front of
 * longer byte strings. The record tests put other bytes after a record, or cut it short, so that
 * both outcomes of ShapeRecordAt are seen. Each test builds its own input and shares no state with
 * the others.
 */
#include "formats/library_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "support/library_bytes.h"

namespace meldix::formats {
namespace {

using testing::Bytes;
using testing::Pattern;

TEST(ShapeHeaderTest, ReadsWidthHeightAndLittleEndianPixelWidth) {
  const ShapeHeader header = ShapeHeader::FromBytes(Bytes({40, 100, 64, 1}));
  EXPECT_EQ(header.WidthBytes, 40);
  EXPECT_EQ(header.HeightRows, 100);
  // The last two bytes are the pixel width, low byte first: 64 + 1 * 256 = 320.
  EXPECT_EQ(header.WidthPixels, 320);
  EXPECT_EQ(header.BitmapBytes(), 4000u);
  EXPECT_EQ(header.Bytes(), Bytes({40, 100, 64, 1}));
  // Both sides at their largest: 255 * 255 = 65,025.
  EXPECT_EQ(ShapeHeader::FromBytes(Bytes({255, 255, 248, 7})).BitmapBytes(), 65025u);
}

TEST(ShapeHeaderTest, StandardOnlyWhenAllFourBytesMatch) {
  struct Case {
    std::string bytes;
    bool standard;
  };
  // The four near misses each change a different byte of the standard header, so a comparison that
  // left one out would fail here.
  const Case cases[] = {
      {Bytes({11, 52, 88, 0}), true},  {Bytes({11, 52, 88, 1}), false},
      {Bytes({11, 52, 89, 0}), false}, {Bytes({12, 52, 88, 0}), false},
      {Bytes({11, 51, 88, 0}), false}, {Bytes({0, 0, 0, 0}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(ShapeHeader::FromBytes(c.bytes).IsStandard(), c.standard);
  }
}

TEST(StandardShapeRecordTest, IsHeaderBitmapAndZeroByte) {
  const std::string bitmap = Pattern(572, 1);
  EXPECT_EQ(StandardShapeRecord(bitmap), Bytes({11, 52, 88, 0}) + bitmap + Bytes({0}));
}

// One record at the front of the bytes: its size from its header, whatever follows it.
TEST(ShapeRecordAtTest, TakesOneWholeRecordOfAnySizeFromTheFront) {
  struct Case {
    std::string header;
    std::size_t bitmap_bytes;
    int trailing;
  };
  // A zero width or height leaves no bitmap, so such a record is 4 + 0 + 1 = 5 bytes and still
  // whole. The trailing byte varies because its value must not matter.
  const Case cases[] = {
      {Bytes({11, 52, 88, 0}), 572, 0},      {Bytes({40, 100, 64, 1}), 4000, 0xAA},
      {Bytes({0, 7, 0, 0}), 0, 0x55},        {Bytes({9, 0, 72, 0}), 0, 0xFF},
      {Bytes({255, 255, 248, 7}), 65025, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.header));
    const std::string bitmap = Pattern(c.bitmap_bytes, 7);
    const std::string bytes = c.header + bitmap + Bytes({c.trailing}) + "the next record";
    const std::optional<ShapeRecordView> record = ShapeRecordAt(bytes);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->header.Bytes(), c.header);
    EXPECT_EQ(record->bitmap, bitmap);
    EXPECT_EQ(record->bitmap.data(), bytes.data() + 4);  // a view, not a copy
    EXPECT_EQ(record->size_bytes, 4 + c.bitmap_bytes + 1);
    EXPECT_EQ(record->header.RecordBytes(), record->size_bytes);
  }
}

TEST(ShapeRecordAtTest, ShapeRecordCutAnywhereIsNotWhole) {
  const std::string record = Bytes({2, 3, 16, 0}) + Bytes({1, 2, 3, 4, 5, 6}) + Bytes({0});
  // The record is 4 + 6 + 1 = 11 bytes, so lengths 0 to 10 cut it in the header, in the bitmap
  // and, at 10, just before the trailing byte.
  for (std::size_t length = 0; length < record.size(); ++length) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(ShapeRecordAt(std::string_view(record).substr(0, length)));
  }
  EXPECT_TRUE(ShapeRecordAt(record));
}

}  // namespace
}  // namespace meldix::formats
