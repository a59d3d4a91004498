/*
 * Checks the library reading loop over files in a temporary directory. One test walks the same
 * bytes in memory and in a file and compares the graphics and problems found. The other asks the
 * menu's stream for more after a file whose second record is one byte short.
 */
#include "catalogue/library_stream.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/problem.h"
#include "files/input_file.h"
#include "files/working_directory.h"
#include "formats/library_reader.h"
#include "imaging/graphic.h"
#include "support/library_bytes.h"
#include "support/temp_directory.h"

namespace meldix::catalogue {
namespace {

using formats::LibraryLayout;
using meldix::testing::Bytes;
using meldix::testing::PaddedName;
using meldix::testing::Pattern;
using meldix::testing::ShapeRecordBytes;

// What one walk found, as plain strings, so that two walks can be compared list by list.
struct Walked {
  std::vector<std::string> graphics;  // name, size and rows of each
  std::vector<std::string> problems;
};

// `reporter` must be the one `reader` was built with. Its problems are copied after the loop, once
// the reading has come to its end.
Walked Walk(formats::LibraryReader& reader, const formats::CollectProblems& reporter) {
  Walked walked;
  while (std::optional<imaging::Graphic> graphic = reader.Next()) {
    walked.graphics.push_back(graphic->name + " " + std::to_string(graphic->width_pixels) + "x" +
                              std::to_string(graphic->height_rows) + " " + graphic->rows);
  }
  for (const base::Problem& problem : reporter.problems) walked.problems.push_back(problem.text);
  return walked;
}

class LibraryStreamTest : public ::testing::Test {
 protected:
  files::InputFile Open(const std::string& bytes) {
    temp_.Write("LIBRARY.BIN", bytes);
    return directory_.OpenForReading("library.bin");
  }
  meldix::testing::TempDirectory temp_;
  files::WorkingDirectory directory_{temp_.str()};
};

// The loop over an open file finds what it finds over the same bytes in memory, problems too.
TEST_F(LibraryStreamTest, AFileReadsAsItsBytes) {
  // The two bytes at the end make no whole name record.
  const std::string names = PaddedName("ONE", ' ') + PaddedName("TWO", ' ') + "AB";
  struct Case {
    LibraryLayout layout;
    std::string data;
  };
  // In turn: a third record and a stray byte beyond the two whole names; a second record cut at
  // 100 of 572 bytes; three whole shape records and three bytes of a fourth header; and a header
  // that declares 255 x 255 = 65,025 bitmap bytes with only 300 there.
  const Case cases[] = {
      {LibraryLayout::kPrintShop, Pattern(572, 1) + Pattern(572, 2) + Pattern(572, 3) + "x"},
      {LibraryLayout::kPrintShop, Pattern(572, 1) + Pattern(100, 2)},
      {LibraryLayout::kPrintMaster, ShapeRecordBytes(2, 3, 13, Pattern(6, 1)) +
                                        ShapeRecordBytes(40, 100, 320, Pattern(4000, 2)) +
                                        Bytes({0, 7, 0, 0, 0x55}) + Bytes({9, 9, 72})},
      {LibraryLayout::kPrintMaster,
       ShapeRecordBytes(2, 3, 13, Pattern(6, 1)) + Bytes({255, 255, 0xF8, 7}) + Pattern(300, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.size());
    formats::BytesSource name_bytes(names);
    formats::BytesSource data_bytes(c.data);
    formats::CollectProblems in_memory;
    formats::LibraryReader from_bytes(c.layout, name_bytes, data_bytes, in_memory);
    const Walked expected = Walk(from_bytes, in_memory);

    // The second walk has its own name source and reporter, so nothing carries over from the
    // first.
    formats::BytesSource file_names(names);
    files::InputFile file = Open(c.data);
    FileSource data_file(file);
    formats::CollectProblems from_file_problems;
    formats::LibraryReader from_file(c.layout, file_names, data_file, from_file_problems);
    const Walked walked = Walk(from_file, from_file_problems);
    EXPECT_EQ(walked.graphics, expected.graphics);
    EXPECT_EQ(walked.problems, expected.problems);
    // Two empty lists would be equal as well, so this makes sure each case has problems to
    // compare.
    EXPECT_FALSE(expected.problems.empty());
  }
}

// The menu's stream hands the whole records and then nothing, however often it is asked.
TEST_F(LibraryStreamTest, StopsAtTheFirstRecordTheFileDoesNotHoldWhole) {
  const std::string names = PaddedName("ONE", ' ') + PaddedName("TWO", ' ');
  files::InputFile file = Open(Pattern(572, 1) + Pattern(571, 2));
  LibraryStream stream(LibraryLayout::kPrintShop, names, file);
  const std::optional<imaging::Graphic> first = stream.Next();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->name, PaddedName("ONE", ' '));
  EXPECT_EQ(first->rows, Pattern(572, 1));
  // A name is left for this record, but the file holds only 571 of its 572 bytes; the second call
  // checks that the end lasts.
  EXPECT_EQ(stream.Next(), std::nullopt);
  EXPECT_EQ(stream.Next(), std::nullopt);
}

}  // namespace
}  // namespace meldix::catalogue
