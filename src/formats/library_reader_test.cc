/*
 * Runs LibraryReader over small name and data files built in memory and compares the graphics and
 * problem lines it gives. ReadAll drives one reader to its end with a Recorder that either reads
 * on or stops, and returns both results as a Reading. Names, PrintShopRecords and Shapes make
 * sound files of a given number of records, and the cases damage a pair by adding stray bytes or
 * by giving the two files different counts. The expected byte positions follow from the record
 * sizes: 16 for a name, 572 for a bitmap, 11 for the small shape.
 */
#include "formats/library_reader.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/problem.h"
#include "imaging/graphic.h"
#include "support/library_bytes.h"

namespace meldix::formats {
namespace {

using meldix::testing::Bytes;
using meldix::testing::PaddedName;
using meldix::testing::Pattern;
using meldix::testing::ShapeRecordBytes;

// Records every problem; reads on or stops at the first, as told.
class Recorder final : public LibraryReader::Reporter {
 public:
  explicit Recorder(bool read_on) : read_on_(read_on) {}
  bool Report(const base::Problem& problem) override {
    // The prefix makes a problem blamed on the wrong file fail the comparison, and the newline
    // lets a test cut out the first problem.
    problems += (problem.in_name_file ? "names: " : "data: ") + problem.text + "\n";
    return read_on_;
  }
  std::string problems;  // one a line

 private:
  bool read_on_;
};

struct Reading {
  std::vector<imaging::Graphic> graphics;
  std::string problems;
};

// Calls Next until it gives nullopt. The sources and the recorder are declared before the reader
// because it keeps references to them, and the sources in turn only view the caller's strings.
Reading ReadAll(LibraryLayout layout, const std::string& names, const std::string& data,
                bool read_on) {
  BytesSource name_source(names);
  BytesSource data_source(data);
  Recorder recorder(read_on);
  LibraryReader reader(layout, name_source, data_source, recorder);
  Reading run;
  while (std::optional<imaging::Graphic> graphic = reader.Next()) run.graphics.push_back(*graphic);
  // The reader must stay at its end. The problems are copied after this extra call, so a report
  // made twice would show as well.
  EXPECT_EQ(reader.Next(), std::nullopt) << "a graphic after the end";
  run.problems = recorder.problems;
  return run;
}

// Each name fills one 16-byte record, which the expected positions count on.
std::string Names(int count) {
  std::string names;
  for (int i = 0; i < count; ++i) names += PaddedName("N" + std::to_string(i), ' ');
  return names;
}

std::string PrintShopRecords(int count) {
  std::string data;
  for (int i = 0; i < count; ++i) data += Pattern(572, i);
  return data;
}

// Two bytes by three rows make 4 + 6 + 1 = 11 bytes a record. The width of 13 pixels is less than
// the 16 that two bytes could hold, as the header stores the two separately.
std::string Shapes(int count) {
  std::string data;
  for (int i = 0; i < count; ++i) data += ShapeRecordBytes(2, 3, 13, Pattern(6, i));
  return data;
}

// The same damaged pairs read collecting every problem and stopping at the first: the same
// whole graphics, and the first problem of the one is the only problem of the other.
TEST(LibraryReader, StoppingAtTheFirstProblemGivesTheSameGraphics) {
  struct Case {
    const char* what;
    LibraryLayout layout;
    std::string names;
    std::string data;
    std::size_t graphics;
    std::string problems;  // one a line
  };
  const LibraryLayout ps = LibraryLayout::kPrintShop;
  const LibraryLayout pm = LibraryLayout::kPrintMaster;
  // Positions count the bytes really present: 2 * 16 + 3 = 35 for three letters after two names,
  // 572 + 100 = 672 for a cut bitmap, and 11 + 4 + 300 = 315 for the shape whose header asks for
  // 65,025 bitmap bytes. Within a case the name file's own cut comes first and the mismatch of
  // totals last, the order in which Finish reports them.
  const Case cases[] = {
      {"sound", ps, Names(2), PrintShopRecords(2), 2, ""},
      {"cut name record", ps, Names(2) + "ABC", PrintShopRecords(3), 2,
       "names: record 3 is cut short: the file ends at byte 35\n"
       "names: it names 2 graphics but the data file holds 3\n"},
      {"cut data record", ps, Names(3), PrintShopRecords(1) + Pattern(100, 9), 1,
       "data: record 2 is cut short: the file ends at byte 672\n"},
      {"missing records", ps, Names(4) + "A", PrintShopRecords(2), 2,
       "names: record 5 is cut short: the file ends at byte 65\n"
       "data: records 3 to 4 are missing: the file ends at byte 1,144\n"},
      {"extra records, the last cut", ps, Names(1), PrintShopRecords(2) + "x", 1,
       "data: record 3 is cut short: the file ends at byte 1,145\n"
       "names: it names 1 graphic but the data file holds 2\n"},
      {"no names", ps, "", PrintShopRecords(1), 0,
       "names: it names 0 graphics but the data file holds 1\n"},
      {"sound shapes", pm, Names(2), Shapes(2), 2, ""},
      {"cut shape header", pm, Names(3), Shapes(2) + Bytes({2, 3}), 2,
       "data: record 3 is cut short: the file ends at byte 24\n"},
      {"header asks for more than is left", pm, Names(2),
       Shapes(1) + Bytes({255, 255, 0xF8, 7}) + Pattern(300, 1), 1,
       "data: record 2 is cut short: the file ends at byte 315\n"},
      {"missing shape", pm, Names(2), Shapes(1), 1,
       "data: record 2 is missing: the file ends at byte 11\n"},
      {"extra shapes", pm, Names(1) + "AB", Shapes(3), 1,
       "names: record 2 is cut short: the file ends at byte 18\n"
       "names: it names 1 graphic but the shape file holds 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reading all = ReadAll(c.layout, c.names, c.data, /*read_on=*/true);
    const Reading first = ReadAll(c.layout, c.names, c.data, /*read_on=*/false);
    EXPECT_EQ(all.problems, c.problems);
    ASSERT_EQ(all.graphics.size(), c.graphics);
    ASSERT_EQ(first.graphics.size(), c.graphics);
    for (std::size_t i = 0; i < c.graphics; ++i) {
      // Names are compared with their padding, since the reader hands over the stored 16 bytes.
      EXPECT_EQ(first.graphics[i].name, c.names.substr(i * 16, 16));
      EXPECT_EQ(all.graphics[i].name, first.graphics[i].name);
      EXPECT_EQ(all.graphics[i].rows, first.graphics[i].rows);
      EXPECT_EQ(all.graphics[i].width_pixels, first.graphics[i].width_pixels);
    }
    // Takes the text up to and including the first newline. For a sound pair find gives npos, and
    // npos + 1 wraps to 0, so no problem is expected.
    EXPECT_EQ(first.problems, c.problems.substr(0, c.problems.find('\n') + 1));
  }
}

TEST(LibraryReader, ShapesOfEverySizeKeepTheirHeaderAndDropTheTrailingByte) {
  // The middle record has 7 rows but no width, so it is five bytes long; the third is read
  // correctly only if exactly those five are consumed. The trailing 0xAA would show up in the
  // first graphic's rows if it were kept.
  const std::string data = ShapeRecordBytes(40, 100, 320, Pattern(4000, 2), 0xAA) +
                           Bytes({0, 7, 0, 0, 0x55}) +
                           ShapeRecordBytes(255, 255, 2040, Pattern(65025, 3), 1);
  const Reading run = ReadAll(LibraryLayout::kPrintMaster, Names(3), data, /*read_on=*/true);
  EXPECT_TRUE(run.problems.empty());
  ASSERT_EQ(run.graphics.size(), 3u);
  EXPECT_EQ(run.graphics[0].rows, Pattern(4000, 2));
  EXPECT_EQ(run.graphics[0].width_pixels, 320);
  EXPECT_EQ(run.graphics[1].height_rows, 7);
  EXPECT_EQ(run.graphics[1].row_bytes, 0u);
  EXPECT_EQ(run.graphics[1].rows, "");
  EXPECT_EQ(run.graphics[2].rows, Pattern(65025, 3));
}

TEST(LibraryReader, AShapeRecordCutAnywhereIsCutShort) {
  const std::string record = ShapeRecordBytes(2, 3, 16, Pattern(6, 1));
  // Starts at 1 because an empty file holds no record begun: that would be reported as missing,
  // not as cut short. The last length, 10, lacks only the trailing byte.
  for (std::size_t length = 1; length < record.size(); ++length) {
    SCOPED_TRACE(length);
    const Reading reading = ReadAll(LibraryLayout::kPrintMaster, Names(1), record.substr(0, length),
                                    /*read_on=*/true);
    EXPECT_TRUE(reading.graphics.empty());
    EXPECT_EQ(reading.problems, "data: record 1 is cut short: the file ends at byte " +
                                    std::to_string(length) + "\n");
  }
}

}  // namespace
}  // namespace meldix::formats
