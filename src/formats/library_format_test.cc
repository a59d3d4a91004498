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
  EXPECT_EQ(header.WidthPixels, 320);
  EXPECT_EQ(header.BitmapBytes(), 4000u);
  EXPECT_EQ(header.Bytes(), Bytes({40, 100, 64, 1}));
  EXPECT_EQ(ShapeHeader::FromBytes(Bytes({255, 255, 248, 7})).BitmapBytes(), 65025u);
}

TEST(ShapeHeaderTest, StandardOnlyWhenAllFourBytesMatch) {
  struct Case {
    std::string bytes;
    bool standard;
  };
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

// The record walk on bytes: every size of shape, the trailing byte dropped whatever it is.
TEST(ShapeRecordAtTest, WalksShapeRecordsOfEverySizeAndDropsTheTrailingByte) {
  const std::string standard = Pattern(572, 1);
  const std::string wide = Pattern(4000, 2);
  const std::string largest = Pattern(65025, 3);
  const std::string shapes = Bytes({11, 52, 88, 0}) + standard + Bytes({0}) +
                             Bytes({40, 100, 64, 1}) + wide + Bytes({0xAA}) +
                             Bytes({0, 7, 0, 0, 0x55}) + Bytes({9, 0, 72, 0, 0xFF}) +
                             Bytes({255, 255, 248, 7}) + largest + Bytes({1});
  struct Expected {
    std::string header;
    std::string bitmap;
  };
  const Expected expected[] = {
      {Bytes({11, 52, 88, 0}), standard},
      {Bytes({40, 100, 64, 1}), wide},
      {Bytes({0, 7, 0, 0}), ""},
      {Bytes({9, 0, 72, 0}), ""},
      {Bytes({255, 255, 248, 7}), largest},
  };
  std::string_view rest = shapes;
  for (const Expected& record : expected) {
    SCOPED_TRACE(::testing::PrintToString(record.header));
    const std::optional<ShapeRecordView> read = ShapeRecordAt(rest);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->header.Bytes(), record.header);
    EXPECT_EQ(read->bitmap, record.bitmap);
    EXPECT_EQ(read->size_bytes, 4 + record.bitmap.size() + 1);
    rest.remove_prefix(read->size_bytes);
  }
  EXPECT_TRUE(rest.empty());
  EXPECT_FALSE(ShapeRecordAt(rest));
}

TEST(ShapeRecordAtTest, ShapeRecordCutAnywhereIsNotWhole) {
  const std::string record = Bytes({2, 3, 16, 0}) + Bytes({1, 2, 3, 4, 5, 6}) + Bytes({0});
  for (std::size_t length = 0; length < record.size(); ++length) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(ShapeRecordAt(std::string_view(record).substr(0, length)));
  }
  EXPECT_TRUE(ShapeRecordAt(record));
}

}  // namespace
}  // namespace meldix::formats
