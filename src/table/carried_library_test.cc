#include "table/carried_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/new_print_shop.h"
#include "naming/target_naming.h"
#include "support/library_bytes.h"

namespace meldix::table {
namespace {

using testing::Bitmaps;
using testing::GraphicNames;
using testing::PaddedName;
using testing::StandardShapes;
using testing::ZeroFilledName;

// The target's two files and the problems, converted through graphics as the command line
// does when it decodes: read, each name made by StoredName, written.
struct Converted {
  std::size_t graphics = 0;
  std::string name_file;
  std::string data_file;
  std::vector<base::Problem> problems;
};

Converted ThroughGraphics(const formats::Format& from, const formats::Format& to,
                          const formats::SourceBytes& source) {
  formats::CollectingSink sink;
  from.reader->read(source, sink);
  std::vector<imaging::Graphic> graphics;
  for (formats::ReadGraphic& read : sink.graphics) {
    read.graphic.name = naming::StoredName(read.graphic.name, &from, to);
    graphics.push_back(std::move(read.graphic));
  }
  const formats::WrittenFiles files = to.writer->library(graphics, formats::WriteOptions{});
  return {graphics.size(), files.first, files.second, std::move(sink.problems)};
}

Converted Carried(const formats::Format& from, const formats::Format& to,
                  const formats::SourceBytes& source) {
  const std::optional<CarriedLibrary> carried = CarryLibrary(from, to, source);
  if (!carried) return {};
  Converted converted{carried->graphics, carried->name_file, {}, carried->problems};
  // Windows of two records, so that the libraries here are written in several.
  ForEachDataWindow(*carried, 2, [&](std::span<const std::string_view> window) {
    for (const std::string_view piece : window) converted.data_file += piece;
    return 0;
  });
  return converted;
}

// For every pair of the table's carried formats, sound and damaged: the same files and the same
// problems as through graphics.
TEST(CarriedLibrary, GivesTheFilesAndProblemsOfTheConversionThroughGraphics) {
  const formats::Format& print_shop = *FormatNamed("ps");
  const formats::Format& print_master = *FormatNamed("pm");
  ASSERT_TRUE(CarriesRecords(print_shop, print_master));
  ASSERT_TRUE(CarriesRecords(print_master, print_shop));
  ASSERT_TRUE(CarriesRecords(print_shop, print_shop));
  EXPECT_FALSE(CarriesRecords(print_shop, *FormatNamed("png")));
  // Names that both cleanings change: lower case, blanks, punctuation, a fill of its own.
  const std::string names = PaddedName("cat 1", ' ') + PaddedName("DOG", 'X') +
                            ZeroFilledName("top hat!") + GraphicNames(2);
  const std::string bitmaps = Bitmaps(5);
  const std::string shapes = StandardShapes(5);
  const struct {
    const char* what;
    std::string names;
    std::size_t data_bytes;  // of the data file, cut to this (or whole)
    std::string more;        // bytes after it
  } damages[] = {
      {"sound", names, std::string::npos, ""},
      {"a record cut short", names, 3 * 572 + 100, ""},
      {"records missing", names, 2 * 577, ""},
      {"a name cut short", names.substr(0, 4 * 16 + 5), std::string::npos, ""},
      {"more records than names", names.substr(0, 3 * 16), std::string::npos, ""},
      {"bytes after the last record", names, std::string::npos, "xy"},
  };
  for (const formats::Format* from : {&print_shop, &print_master}) {
    for (const formats::Format* to : {&print_shop, &print_master}) {
      for (const auto& damage : damages) {
        SCOPED_TRACE(std::string(from->key) + " to " + std::string(to->key) + ", " + damage.what);
        const std::string data =
            (from == &print_shop ? bitmaps : shapes).substr(0, damage.data_bytes) + damage.more;
        const formats::SourceBytes source{damage.names, data, "SOURCE"};
        const Converted expected = ThroughGraphics(*from, *to, source);
        const Converted carried = Carried(*from, *to, source);
        EXPECT_EQ(carried.graphics, expected.graphics);
        EXPECT_EQ(carried.name_file, expected.name_file);
        EXPECT_TRUE(carried.data_file == expected.data_file);
        ASSERT_EQ(carried.problems.size(), expected.problems.size());
        for (std::size_t i = 0; i < expected.problems.size(); ++i) {
          EXPECT_EQ(carried.problems[i].text, expected.problems[i].text);
          EXPECT_EQ(carried.problems[i].in_name_file, expected.problems[i].in_name_file);
        }
      }
    }
  }
}

TEST(CarriedLibrary, LeavesShapesThatNeedTheirPixelsToGraphics) {
  const std::string shapes = StandardShapes(1) + testing::ShapeRecordBytes(2, 3, 16, "abcdef");
  EXPECT_FALSE(
      CarryLibrary(*FormatNamed("pm"), *FormatNamed("ps"), {GraphicNames(2), shapes, "SOURCE"}));
  EXPECT_TRUE(
      CarryLibrary(*FormatNamed("pm"), *FormatNamed("pm"), {GraphicNames(2), shapes, "SOURCE"}));
}

// A row whose records follow a header (as a New Print Shop .POG's do) says where its parts are:
// the records are carried from there, and the header's problems come first.
formats::RecordFiles AfterAHeader(const formats::SourceBytes& source) {
  return {source.second, source.first.substr(4), 4, {{false, "the header is not known"}}};
}

TEST(CarriedLibrary, TakesTheRecordsAfterAHeaderWhereTheRowSaysTheyAre) {
  formats::Format headed = *FormatNamed("ps");
  headed.records.first_record_offset = 4;
  headed.records.files = AfterAHeader;
  const std::string records = Bitmaps(2);
  const std::string data = "HEAD" + records.substr(0, 572 + 10);
  const std::string names = PaddedName("A", ' ') + PaddedName("B", ' ');
  const std::optional<CarriedLibrary> carried =
      CarryLibrary(headed, *FormatNamed("ps"), {data, names, "SOURCE"});
  ASSERT_TRUE(carried);
  EXPECT_EQ(carried->graphics, 1u);
  std::vector<std::string_view> pieces;
  ForEachDataWindow(*carried, kCarriedWindowRecords, [&](std::span<const std::string_view> window) {
    pieces.assign(window.begin(), window.end());
    return 0;
  });
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_TRUE(pieces[0] == records.substr(0, 572));
  ASSERT_EQ(carried->problems.size(), 2u);
  EXPECT_EQ(carried->problems[0].text, "the header is not known");
  // Bytes counted in the whole file, header included.
  EXPECT_EQ(carried->problems[1].text, "record 2 is cut short: the file ends at byte 586");
  // A target must begin with its records.
  EXPECT_FALSE(CarriesRecords(*FormatNamed("ps"), headed));
}

// The New Print Shop's row (its .PNM first, its .POG second) carries into both library kinds
// through NewPrintShopRecordFiles, with the reader's problems, the header's first.
TEST(CarriedLibrary, CarriesNewPrintShopRecordsAfterTheirHeader) {
  const formats::Format& new_print_shop = formats::kNewPrintShopFormat;
  const std::string names = ZeroFilledName("cat") + GraphicNames(2);
  const std::string header = std::string(8, 'h') + testing::Bytes({3, 0});
  const std::string records = Bitmaps(3);
  const std::string wrong_count = std::string(8, 'h') + testing::Bytes({9, 0});
  const std::string pogs[] = {header + records, header + records.substr(0, 2 * 572 + 9),
                              wrong_count + records, header.substr(0, 6)};
  for (const formats::Format* to : {FormatNamed("ps"), FormatNamed("pm")}) {
    for (const std::string& pog : pogs) {
      SCOPED_TRACE(std::string(to->key) + ", a .POG of " + std::to_string(pog.size()));
      const formats::SourceBytes source{names, pog, "SOURCE.PNM"};
      const Converted expected = ThroughGraphics(new_print_shop, *to, source);
      const Converted carried = Carried(new_print_shop, *to, source);
      EXPECT_EQ(carried.graphics, expected.graphics);
      if (expected.graphics == 0) continue;  // nothing carried: the reader says why
      EXPECT_EQ(carried.name_file, expected.name_file);
      EXPECT_TRUE(carried.data_file == expected.data_file);
      ASSERT_EQ(carried.problems.size(), expected.problems.size());
      for (std::size_t i = 0; i < expected.problems.size(); ++i) {
        EXPECT_EQ(carried.problems[i].text, expected.problems[i].text);
      }
    }
  }
}

}  // namespace
}  // namespace meldix::table
