#include "formats/carried_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/graphic_names.h"
#include "formats/libraries.h"
#include "support/library_bytes.h"

namespace meldix::formats {
namespace {

using testing::Bitmaps;
using testing::GraphicNames;
using testing::PaddedName;
using testing::Pattern;
using testing::ShapeRecordBytes;
using testing::StandardShapes;
using testing::ZeroFilledName;

std::string Joined(const std::vector<std::string_view>& pieces) {
  std::string bytes;
  for (const std::string_view piece : pieces) bytes += piece;
  return bytes;
}

// The carried bytes are those of reading the source into graphics and writing them.
TEST(CarriedRecords, GiveTheBytesOfTheConversionThroughGraphics) {
  const std::string names = GraphicNames(5);
  const std::string bitmaps = Bitmaps(5);
  const std::string shapes = StandardShapes(5);
  const LibraryContents print_shop = ReadPrintShopLibrary(names, bitmaps);
  const LibraryContents print_master = ReadPrintMasterLibrary(names, shapes);
  ASSERT_EQ(print_shop.graphics.size(), 5u);
  ASSERT_EQ(print_master.graphics.size(), 5u);
  const struct {
    const char* what;
    RecordLayout from;
    RecordLayout to;
    const std::string& source;
    std::string expected;
    std::size_t pieces;
  } cases[] = {
      {"Print Shop to PrintMaster", RecordLayout::kPrintShop, RecordLayout::kPrintMaster, bitmaps,
       WritePrintMasterLibrary(print_shop.graphics).data_file, 15},
      {"PrintMaster to Print Shop", RecordLayout::kPrintMaster, RecordLayout::kPrintShop, shapes,
       WritePrintShopLibrary(print_master.graphics).data_file, 5},
      {"Print Shop to itself", RecordLayout::kPrintShop, RecordLayout::kPrintShop, bitmaps, bitmaps,
       1},
      {"PrintMaster to itself", RecordLayout::kPrintMaster, RecordLayout::kPrintMaster, shapes,
       shapes, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(WholeRecords(c.from, c.source, 5), 5u);
    const auto pieces = CarriedDataPieces(c.from, c.to, c.source, 5);
    ASSERT_TRUE(pieces);
    EXPECT_EQ(pieces->size(), c.pieces);
    EXPECT_TRUE(Joined(*pieces) == c.expected);
    // Only the records asked for.
    EXPECT_TRUE(Joined(*CarriedDataPieces(c.from, c.to, c.source, 2)) ==
                c.expected.substr(0, c.expected.size() / 5 * 2));
    EXPECT_TRUE(CarriedDataPieces(c.from, c.to, c.source, 0)->empty());
  }
}

TEST(CarriedRecords, CountWholeRecordsAndLeaveShapesThatNeedFittingToGraphics) {
  const std::string odd = ShapeRecordBytes(2, 3, 16, Pattern(6, 1));
  const std::string narrow = ShapeRecordBytes(11, 52, 80, Pattern(572, 2));  // 80 pixels shown
  const std::string shapes = StandardShapes(2) + odd + narrow;
  EXPECT_EQ(WholeRecords(RecordLayout::kPrintMaster, shapes, 99), 4u);
  EXPECT_EQ(WholeRecords(RecordLayout::kPrintMaster, shapes, 3), 3u);
  EXPECT_EQ(WholeRecords(RecordLayout::kPrintMaster, shapes.substr(0, shapes.size() - 1), 99), 3u);
  EXPECT_EQ(WholeRecords(RecordLayout::kPrintShop, Bitmaps(3).substr(0, 1500), 99), 2u);

  EXPECT_FALSE(CarriedDataPieces(RecordLayout::kPrintMaster, RecordLayout::kPrintShop, shapes, 3));
  EXPECT_FALSE(CarriedDataPieces(RecordLayout::kPrintMaster, RecordLayout::kPrintShop,
                                 StandardShapes(2) + narrow, 3));
  EXPECT_EQ(
      CarriedDataPieces(RecordLayout::kPrintMaster, RecordLayout::kPrintShop, shapes, 2)->size(),
      2u);
  // To itself every record is carried, whatever its size.
  EXPECT_TRUE(Joined(*CarriedDataPieces(RecordLayout::kPrintMaster, RecordLayout::kPrintMaster,
                                        shapes, 4)) == shapes);
}

TEST(CarriedRecords, WriteTheNamesAsStoredCleanedOrPadded) {
  const std::string print_shop = PaddedName("cat 1", ' ') + PaddedName("DOG", 'X');
  const std::string print_master = ZeroFilledName("cat") + PaddedName("OWL  ", '\0');
  const struct {
    const char* what;
    RecordLayout from;
    RecordLayout to;
    const std::string& names;
    CarriedNames how;
    std::string expected;
  } cases[] = {
      {"as stored", RecordLayout::kPrintShop, RecordLayout::kPrintShop, print_shop,
       CarriedNames::kAsStored, print_shop},
      {"cleaned, Print Shop", RecordLayout::kPrintShop, RecordLayout::kPrintMaster, print_shop,
       CarriedNames::kCleaned,
       CleanPrintShopName(print_shop.substr(0, 16)) + CleanPrintShopName(print_shop.substr(16))},
      {"cleaned, PrintMaster", RecordLayout::kPrintMaster, RecordLayout::kPrintShop, print_master,
       CarriedNames::kCleaned, ZeroFilledName("CAT") + ZeroFilledName("OWL")},
      {"padded for PrintMaster", RecordLayout::kPrintShop, RecordLayout::kPrintMaster, print_shop,
       CarriedNames::kPaddedForTarget, ZeroFilledName("cat 1") + PaddedName("DOG", 'X')},
      {"padded for Print Shop", RecordLayout::kPrintMaster, RecordLayout::kPrintShop, print_master,
       CarriedNames::kPaddedForTarget, PaddedName("cat", ' ') + PaddedName("OWL", ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CarriedNameFile(c.from, c.to, c.names, 2, c.how), c.expected);
    EXPECT_EQ(CarriedNameFile(c.from, c.to, c.names, 1, c.how), c.expected.substr(0, 16));
  }
}

}  // namespace
}  // namespace meldix::formats
