/*
 * Holds the carried pieces against the slow way: the same source is read into graphics and written
 * again, and the joined pieces must equal that data file byte for byte. The number of pieces is
 * checked too, since joining neighbours changes nothing in the bytes and would otherwise go
 * unnoticed. A second test covers the shapes for which carrying must give up.
 */
#include "formats/carried_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/libraries.h"
#include "support/library_bytes.h"

namespace meldix::formats {
namespace {

using testing::Bitmaps;
using testing::GraphicNames;
using testing::Pattern;
using testing::ShapeRecordBytes;
using testing::StandardShapes;

// Stands in for the writer, which puts the pieces one after the other.
std::string Joined(const std::vector<std::string_view>& pieces) {
  std::string bytes;
  for (const std::string_view piece : pieces) bytes += piece;
  return bytes;
}

// The carried bytes are those of reading the source into graphics and writing them.
TEST(CarriedRecords, GiveTheBytesOfTheConversionThroughGraphics) {
  const std::string bitmaps = Bitmaps(5);
  const std::string shapes = StandardShapes(5);
  // Shapes of other sizes, one with a trailing byte that is not 0 (the writer puts a 0).
  const std::string mixed = ShapeRecordBytes(2, 3, 16, Pattern(6, 1)) + StandardShapes(1) +
                            ShapeRecordBytes(3, 2, 20, Pattern(6, 2), 0x7f) +
                            ShapeRecordBytes(1, 1, 5, Pattern(1, 3));
  const auto through_graphics = [](LibraryLayout from, LibraryLayout to, const std::string& source,
                                   int records) {
    const std::string names = GraphicNames(records);
    const LibraryContents read = from == LibraryLayout::kPrintShop
                                     ? ReadPrintShopLibrary(names, source)
                                     : ReadPrintMasterLibrary(names, source);
    return to == LibraryLayout::kPrintShop ? WritePrintShopLibrary(read.graphics).data_file
                                           : WritePrintMasterLibrary(read.graphics).data_file;
  };
  // Print Shop to PrintMaster takes 3 pieces a record, so 15; the reverse takes one bitmap each,
  // so 5. The mixed library gives 3: the first two shapes with the third up to its last byte, the
  // constant 0 in place of 0x7f, and the fourth shape.
  const struct {
    const char* what;
    LibraryLayout from;
    LibraryLayout to;
    const std::string& source;
    std::size_t records;
    std::size_t pieces;
  } cases[] = {
      {"Print Shop to PrintMaster", LibraryLayout::kPrintShop, LibraryLayout::kPrintMaster, bitmaps,
       5, 15},
      {"PrintMaster to Print Shop", LibraryLayout::kPrintMaster, LibraryLayout::kPrintShop, shapes,
       5, 5},
      {"Print Shop to itself", LibraryLayout::kPrintShop, LibraryLayout::kPrintShop, bitmaps, 5, 1},
      {"PrintMaster to itself", LibraryLayout::kPrintMaster, LibraryLayout::kPrintMaster, shapes, 5,
       1},
      {"PrintMaster of mixed sizes to itself", LibraryLayout::kPrintMaster,
       LibraryLayout::kPrintMaster, mixed, 4, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto pieces = CarriedDataPieces(c.from, c.to, c.source, c.records);
    ASSERT_TRUE(pieces);
    EXPECT_EQ(pieces->size(), c.pieces);
    const std::string expected =
        through_graphics(c.from, c.to, c.source, static_cast<int>(c.records));
    // Compared inside EXPECT_TRUE, so a failure does not print thousands of bytes.
    EXPECT_TRUE(Joined(*pieces) == expected);
    // With Print Shop on either side the records have one size, so two fifths of the expected
    // bytes are two records. Zero records must give an empty list, not nullopt.
    if (c.from == LibraryLayout::kPrintShop || c.to == LibraryLayout::kPrintShop) {
      // Only the records asked for.
      EXPECT_TRUE(Joined(*CarriedDataPieces(c.from, c.to, c.source, 2)) ==
                  expected.substr(0, expected.size() / 5 * 2));
    }
    EXPECT_TRUE(CarriedDataPieces(c.from, c.to, c.source, 0)->empty());
  }
}

// What the conversion through graphics changes or leaves out is not carried.
TEST(CarriedRecords, LeaveShapesThatNeedFittingOrHaveNoPixelsToGraphics) {
  const std::string odd = ShapeRecordBytes(2, 3, 16, Pattern(6, 1));
  // It has the 572 bitmap bytes of a standard shape, so its length alone would not give it away;
  // the 80 in its header does.
  const std::string narrow = ShapeRecordBytes(11, 52, 80, Pattern(572, 2));  // 80 pixels shown
  const std::string no_pixels = ShapeRecordBytes(2, 3, 0, Pattern(6, 1));
  const std::string no_rows = ShapeRecordBytes(2, 0, 16, "");
  // The views point into a temporary string, so nothing but the presence of a result, or its size,
  // is looked at.
  EXPECT_FALSE(CarriedDataPieces(LibraryLayout::kPrintMaster, LibraryLayout::kPrintShop,
                                 StandardShapes(2) + odd, 3));
  EXPECT_FALSE(CarriedDataPieces(LibraryLayout::kPrintMaster, LibraryLayout::kPrintShop,
                                 StandardShapes(2) + narrow, 3));
  // The odd shape is third; asking for two records never reaches it.
  EXPECT_EQ(CarriedDataPieces(LibraryLayout::kPrintMaster, LibraryLayout::kPrintShop,
                              StandardShapes(2) + odd, 2)
                ->size(),
            2u);
  // Such shapes are refused even from PrintMaster to itself, although the one before them can be
  // carried.
  for (const std::string& empty : {no_pixels, no_rows}) {
    EXPECT_FALSE(CarriedDataPieces(LibraryLayout::kPrintMaster, LibraryLayout::kPrintMaster,
                                   odd + empty, 2));
  }
}

}  // namespace
}  // namespace meldix::formats
