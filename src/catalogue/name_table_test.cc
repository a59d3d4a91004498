/*
 * Pins down how a name file's length becomes a graphic count, and how loading the file fills the
 * name table, draws the listing and narrows the console view. The loading tests write a name file
 * into a fixture's temporary directory, run LoadNameTable on its session, and read back the
 * screen, the cursor and session.name_table. Rows() is indexed from 0, while Row(), RowText() and
 * the cursor count from 1, so rows[4] is screen row 5.
 */
#include "catalogue/name_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "support/library_bytes.h"
#include "support/program_fixture.h"

namespace meldix::catalogue {
namespace {

using base::ErrorNumber;
using base::Failure;
using formats::LibraryLayout;
using testing::PaddedName;
using testing::ProgramFixture;
using testing::RowText;
using namespace std::string_literals;

// Matches a call that fails with `number`.
auto FailsWith(ErrorNumber number) {
  // Throws runs the callable itself, so the tests hand over a lambda, not a result; no exception,
  // another type or another number fails the match.
  return ::testing::Throws<Failure>(::testing::Property(&Failure::number, number));
}

TEST(GraphicCountTest, CountsWholeRecordsOnly) {
  struct Case {
    std::uint64_t length;
    int count;
  };
  // A remainder is dropped, not rounded: 2408 / 16 is 150.5 and counts 150. The last length,
  // 524,287, holds 32,767 records and 15 spare bytes, the longest file that still fits the count.
  for (const Case& c : std::vector<Case>{{0, 0},
                                         {8, 0},
                                         {24, 1},
                                         {40, 2},
                                         {2400, 150},
                                         {2408, 150},
                                         {2416, 151},
                                         {32767 * 16 + 15, 32767}}) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(GraphicCount(c.length), c.count);
  }
}

TEST(GraphicCountTest, MoreThan32767RecordsOverflow) {
  EXPECT_THAT([] { GraphicCount(32768 * 16); }, FailsWith(ErrorNumber::kOverflow));
}

// A Print Shop name file of `count` names G1, G2, ...
std::string NumberedNames(int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) bytes += PaddedName("G" + std::to_string(i), ' ');
  return bytes;
}

// The layouts clean differently: Print Shop drops small letters, so "Cat" becomes "C", while
// PrintMaster turns them into capitals and clears what follows the first zero byte, so the x bytes
// after "cat" vanish.
TEST(LoadNameTableTest, ShowsTitleCountAndNamesFiveToARow) {
  struct Case {
    LibraryLayout kind;
    bool empty_row_after_reading;
    std::string records;
    std::string count_line;
    std::vector<std::string> names;  // as cleaned
  };
  // clang-format off
  const std::vector<Case> cases{
      {LibraryLayout::kPrintShop, true,
       PaddedName("CAT", ' ') + PaddedName("Cat", ' ') + PaddedName("BIRD", ' ') + PaddedName("FISH", ' ') +
           PaddedName("TREE", ' ') + PaddedName("STAR", ' '),
       "There are 6 graphics in this Print Shop Library",
       {PaddedName("CAT", ' '), PaddedName("C", ' '), PaddedName("BIRD", ' '), PaddedName("FISH", ' '),
        PaddedName("TREE", ' '), PaddedName("STAR", ' ')}},
      {LibraryLayout::kPrintMaster, false,
       "cat\0xxxxxxxxxxxx"s + PaddedName("Dog", '\0') + PaddedName("BIRD", '\0') + PaddedName("FISH", '\0') +
           PaddedName("TREE", '\0') + PaddedName("star", '\0'),
       "There are 6 graphics in this PrintMaster/NewsMaster Library",
       {PaddedName("CAT", '\0'), PaddedName("DOG", '\0'), PaddedName("BIRD", '\0'), PaddedName("FISH", '\0'),
        PaddedName("TREE", '\0'), PaddedName("STAR", '\0')}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count_line);
    ProgramFixture test;
    test.temp.Write("LIB.NAM", c.records);
    EXPECT_EQ(
        LoadNameTable(test.session, c.kind, "The title", "lib.nam", c.empty_row_after_reading), 6);
    // Both values of empty_row_after_reading must give these same four rows: the flag moves only
    // the moment at which the empty row is printed.
    const std::vector<std::string> rows = test.Rows();
    EXPECT_EQ(rows[0], "The title");
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[2], c.count_line);
    EXPECT_EQ(rows[3], "");
    // Names are shown as all their 16 bytes, zero bytes included.
    const terminal::TextScreen& screen = test.console.screen();
    EXPECT_EQ(RowText(screen, 5), c.names[0] + c.names[1] + c.names[2] + c.names[3] + c.names[4]);
    EXPECT_EQ(RowText(screen, 6), c.names[5] + std::string(64, ' '));
    EXPECT_EQ(rows[6], "");
    // The listing ends on row 6 and row 7 stays empty, so the view, and the cursor with it, starts
    // on row 8.
    EXPECT_EQ(test.console.CursorRow(), 8);
    ASSERT_EQ(test.session.name_table.size(), 6);
    for (std::size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(test.session.name_table.Entry(static_cast<int>(i) + 1), c.names[i]);
    }
  }
}

TEST(LoadNameTableTest, ViewportStartsBelowTheListingOrAtRowFive) {
  struct Case {
    int names;
    int view_top;
    int cursor_row;
  };
  // Names start on row 5, five to a row. 75 names end on row 19 and leave the cursor on row 20,
  // still a short listing, so the view starts on 21; name 76 opens one more row and switches to
  // the view from row 5.
  for (const Case& c : std::vector<Case>{
           {0, 7, 7}, {5, 7, 7}, {6, 8, 8}, {75, 21, 21}, {76, 5, 25}, {150, 5, 25}}) {
    SCOPED_TRACE(c.names);
    ProgramFixture test;
    test.temp.Write("GRLIB.NAM", NumberedNames(c.names));
    LoadNameTable(test.session, LibraryLayout::kPrintShop, "Title", "grlib.nam", false);
    EXPECT_EQ(test.console.CursorRow(), c.cursor_row);

    // Lines printed now scroll within view_top..25 and leave the rows above alone.
    const std::vector<std::string> before = test.Rows();
    // 25 lines are more than the tallest view, rows 5 to 25, can hold, so it must scroll; the last
    // line end leaves row 25 empty.
    for (int i = 0; i < 25; ++i) test.console.PrintLine("P");
    for (int row = 1; row < c.view_top; ++row) {
      EXPECT_EQ(test.Row(row), before[static_cast<std::size_t>(row - 1)]) << row;
    }
    for (int row = c.view_top; row < 25; ++row) EXPECT_EQ(test.Row(row), "P") << row;
    EXPECT_EQ(test.Row(25), "");
  }
}

TEST(LoadNameTableTest, ReadsByte26AsANameByteAndIgnoresAPartialLastRecord) {
  ProgramFixture test;
  // 47 bytes: two whole records and 15 bytes that are not counted. Byte 26 inside the first name
  // is cleaned away; as the last byte of the second record it becomes the filler that replaces the
  // blanks after DOG.
  test.temp.Write("GRODD.NAM",
                  PaddedName("CA\x1aT", ' ') + "DOG            \x1a" + "PARTIAL-RECORD!");
  EXPECT_EQ(LoadNameTable(test.session, LibraryLayout::kPrintShop, "Title", "grodd.nam", true), 2);
  EXPECT_EQ(test.Rows()[2], "There are 2 graphics in this Print Shop Library");
  EXPECT_EQ(test.session.name_table.Entry(1), PaddedName("CAT", ' '));
  EXPECT_EQ(test.session.name_table.Entry(2), PaddedName("DOG", '\x1a'));
  EXPECT_EQ(RowText(test.console.screen(), 5),
            PaddedName("CAT", ' ') + PaddedName("DOG", '\x1a') + std::string(48, ' '));
}

TEST(LoadNameTableTest, MoreThan32767RecordsOverflowBeforeAnythingIsPrinted) {
  ProgramFixture test;
  test.temp.Write("GRHUGE.NAM", std::string(32768 * 16, 'A'));
  // A marker that ClearView would wipe: it survives because the count is checked before the screen
  // is touched.
  test.console.PrintLine("before");
  EXPECT_THAT(
      [&] { LoadNameTable(test.session, LibraryLayout::kPrintShop, "Title", "grhuge.nam", false); },
      FailsWith(ErrorNumber::kOverflow));
  EXPECT_EQ(test.Rows()[0], "before");
  EXPECT_EQ(test.Rows()[1], "");
}

}  // namespace
}  // namespace meldix::catalogue
