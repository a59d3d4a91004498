/*
 * Writes library bytes to a temporary file and reads them back record by record, comparing each
 * with what was put in. The files end after a whole record or partway through one, so both the
 * contents and the final nullopt are checked.
 */
#include "catalogue/library_records.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "files/working_directory.h"
#include "formats/library_format.h"
#include "support/library_bytes.h"
#include "support/temp_directory.h"

namespace meldix::catalogue {
namespace {

using formats::ShapeRecord;
using testing::Bytes;
using testing::Pattern;

class RecordReaderTest : public ::testing::Test {
 protected:
  files::InputFile Open(const std::string& bytes) {
    temp_.Write("LIBRARY.BIN", bytes);
    return directory_.OpenForReading("library.bin");
  }
  meldix::testing::TempDirectory temp_;
  // Built from the path of `temp_`, so it must be declared after it.
  files::WorkingDirectory directory_{temp_.str()};
};

TEST_F(RecordReaderTest, PrintShopRecordsUntilTheFileHoldsNoWholeOne) {
  const std::string first = Pattern(572, 1);
  const std::string second = Pattern(572, 2);
  files::InputFile file = Open(first + second + Pattern(100, 3));
  EXPECT_EQ(ReadPrintShopRecord(file), first);
  EXPECT_EQ(ReadPrintShopRecord(file), second);
  EXPECT_EQ(ReadPrintShopRecord(file), std::nullopt);
}

TEST_F(RecordReaderTest, WalksShapeRecordsOfEverySizeAndDropsTheTrailingByte) {
  const std::string standard = Pattern(572, 1);
  const std::string wide = Pattern(4000, 2);
  const std::string largest = Pattern(65025, 3);
  // The first two header bytes multiply to the bitmap's size: 11 x 52 = 572, 40 x 100 = 4,000, 255
  // x 255 = 65,025. With a zero in either, the bitmap is empty and only the trailing byte follows
  // the header.
  files::InputFile file =
      Open(Bytes({11, 52, 88, 0}) + standard + Bytes({0}) + Bytes({40, 100, 64, 1}) + wide +
           Bytes({0xAA}) + Bytes({0, 7, 0, 0, 0x55}) + Bytes({9, 0, 72, 0, 0xFF}) +
           Bytes({255, 255, 248, 7}) + largest + Bytes({1}));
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
  for (const Expected& record : expected) {
    SCOPED_TRACE(::testing::PrintToString(record.header));
    // Each read must also pass over the trailing byte, or the next header would start one byte
    // early.
    const std::optional<ShapeRecord> read = ReadShapeRecord(file);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->header.Bytes(), record.header);
    EXPECT_EQ(read->bitmap, record.bitmap);
  }
  EXPECT_EQ(ReadShapeRecord(file), std::nullopt);
}

TEST_F(RecordReaderTest, ShapeRecordCutAnywhereIsNotWhole) {
  const std::string record = Bytes({2, 3, 16, 0}) + Bytes({1, 2, 3, 4, 5, 6}) + Bytes({0});
  // The record is 4 + 6 + 1 = 11 bytes, so the cuts at 1 to 10 fall in the header, in the bitmap
  // and just before the trailing byte.
  for (std::size_t length = 1; length < record.size(); ++length) {
    SCOPED_TRACE(length);
    files::InputFile file = Open(record.substr(0, length));
    EXPECT_EQ(ReadShapeRecord(file), std::nullopt);
  }
}

}  // namespace
}  // namespace meldix::catalogue
