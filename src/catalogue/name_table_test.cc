#include "catalogue/name_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/test_session.h"
#include "platform/error.h"

namespace meldix::catalogue {
namespace {

using platform::ErrorNumber;
using platform::Failure;
using namespace std::string_literals;

// Matches a call that fails with `number`.
auto FailsWith(ErrorNumber number) {
  return ::testing::Throws<Failure>(::testing::Property(&Failure::number, number));
}

// `text` followed by `fill` up to 16 bytes.
std::string Padded(const std::string& text, char fill) {
  return text + std::string(16 - text.size(), fill);
}

TEST(GraphicCountTest, CountsWholeRecordsOnly) {
  struct Case {
    std::uint64_t length;
    int count;
  };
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

struct CleaningCase {
  std::string record;
  std::string cleaned;
};

TEST(CleanPrintShopNameTest, KeepsBytes48To90AndFillsWithThe16thByte) {
  for (const CleaningCase& c : std::vector<CleaningCase>{
           {Padded("CAT", ' '), Padded("CAT", ' ')},
           {Padded("Cat", ' '), Padded("C", ' ')},
           {Padded("BIRTHDAY CAKE", ' '), Padded("BIRTHDAYCAKE", ' ')},
           {Padded("HAPPY B-DAY!", ' '), Padded("HAPPYBDAY", ' ')},
           {Padded("TREE 2 (BIG)", ' '), Padded("TREE2BIG", ' ')},
           {Padded("APPLE", '\0'), Padded("APPLE", '\0')},
           {"ABCDEFGHIJKLMN.P", "ABCDEFGHIJKLMNPP"},
           {"ROCKET\0xxxxxxxxx"s, "ROCKETxxxxxxxxxx"},
       }) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(CleanPrintShopName(c.record), c.cleaned);
  }
}

TEST(CleanPrintMasterNameTest, CutsAfterLastZeroByteAndMakesCapitals) {
  for (const CleaningCase& c : std::vector<CleaningCase>{
           {"CAT\0xxxxxxxxxxxx"s, Padded("CAT", '\0')},
           {Padded("Cat", '\0'), Padded("CAT", '\0')},
           {Padded("Birthday cake", '\0'), Padded("BIRTHDAYCAKE", '\0')},
           {"tree 2\0JUNK JUNK"s, Padded("TREE2", '\0')},
           {"SHIP\0ab\0cd\0\0\0\0\0\0"s, Padded("SHIPABCD", '\0')},
           {Padded("x_y[z]", '\0'), Padded("XYZ", '\0')},
           {"ABCDEFGHIJKLMNO\0"s, "ABCDEFGHIJKLMNO\0"s},
           {"\0ABCDEFGHIJKLMNO"s, std::string(16, '\0')},
       }) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(CleanPrintMasterName(c.record), c.cleaned);
  }
}

TEST(CleanPrintMasterNameTest, RecordWithoutZeroByteKeepsAllSixteenBytes) {
  for (const CleaningCase& c : std::vector<CleaningCase>{
           {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
           {"HAPPY B-DAY!!!!!", Padded("HAPPYBDAY", '\0')},
           {"birthday cake!!!", Padded("BIRTHDAYCAKE", '\0')},
       }) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(CleanPrintMasterName(c.record), c.cleaned);
  }
}

// A Print Shop name file of `count` names G1, G2, ...
std::string NumberedNames(int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) bytes += Padded("G" + std::to_string(i), ' ');
  return bytes;
}

TEST(LoadNameTableTest, ShowsTitleCountAndNamesFiveToARow) {
  struct Case {
    LibraryKind kind;
    bool empty_row_after_reading;
    std::string records;
    std::string count_line;
    std::vector<std::string> names;  // as cleaned
  };
  // clang-format off
  const std::vector<Case> cases{
      {LibraryKind::kPrintShop, true,
       Padded("CAT", ' ') + Padded("Cat", ' ') + Padded("BIRD", ' ') + Padded("FISH", ' ') +
           Padded("TREE", ' ') + Padded("STAR", ' '),
       "There are 6 graphics in this Print Shop Library",
       {Padded("CAT", ' '), Padded("C", ' '), Padded("BIRD", ' '), Padded("FISH", ' '),
        Padded("TREE", ' '), Padded("STAR", ' ')}},
      {LibraryKind::kPrintMaster, false,
       "cat\0xxxxxxxxxxxx"s + Padded("Dog", '\0') + Padded("BIRD", '\0') + Padded("FISH", '\0') +
           Padded("TREE", '\0') + Padded("star", '\0'),
       "There are 6 graphics in this PrintMaster/NewsMaster Library",
       {Padded("CAT", '\0'), Padded("DOG", '\0'), Padded("BIRD", '\0'), Padded("FISH", '\0'),
        Padded("TREE", '\0'), Padded("STAR", '\0')}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count_line);
    TestSession test;
    test.temp.Write("LIB.NAM", c.records);
    EXPECT_EQ(
        LoadNameTable(test.session, c.kind, "The title", "lib.nam", c.empty_row_after_reading), 6);
    const std::vector<std::string> rows = test.Rows();
    EXPECT_EQ(rows[0], "The title");
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[2], c.count_line);
    EXPECT_EQ(rows[3], "");
    // Names are shown as all their 16 bytes, zero bytes included.
    const platform::TextScreen& screen = test.console.screen();
    EXPECT_EQ(screen.RowText(5), c.names[0] + c.names[1] + c.names[2] + c.names[3] + c.names[4]);
    EXPECT_EQ(screen.RowText(6), c.names[5] + std::string(64, ' '));
    EXPECT_EQ(rows[6], "");
    EXPECT_EQ(test.console.CursorRow(), 8);
    ASSERT_EQ(test.session.name_table.size(), 6);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(test.session.name_table.Entry(i), c.names[i - 1]);
  }
}

TEST(LoadNameTableTest, ViewportStartsBelowTheListingOrAtRowFive) {
  struct Case {
    int names;
    int view_top;
    int cursor_row;
  };
  for (const Case& c : std::vector<Case>{
           {0, 7, 7}, {5, 7, 7}, {6, 8, 8}, {75, 21, 21}, {76, 5, 25}, {150, 5, 25}}) {
    SCOPED_TRACE(c.names);
    TestSession test;
    test.temp.Write("GRLIB.NAM", NumberedNames(c.names));
    LoadNameTable(test.session, LibraryKind::kPrintShop, "Title", "grlib.nam", false);
    EXPECT_EQ(test.console.CursorRow(), c.cursor_row);

    // Lines printed now scroll within view_top..25 and leave the rows above alone.
    const std::vector<std::string> before = test.Rows();
    for (int i = 0; i < 25; ++i) test.console.PrintLine("P");
    const std::vector<std::string> after = test.Rows();
    for (int row = 1; row < c.view_top; ++row) EXPECT_EQ(after[row - 1], before[row - 1]) << row;
    for (int row = c.view_top; row < 25; ++row) EXPECT_EQ(after[row - 1], "P") << row;
    EXPECT_EQ(after[24], "");
  }
}

TEST(LoadNameTableTest, ReadsByte26AsANameByteAndIgnoresAPartialLastRecord) {
  TestSession test;
  test.temp.Write("GRODD.NAM", Padded("CA\x1aT", ' ') + "DOG            \x1a" + "PARTIAL-RECORD!");
  EXPECT_EQ(LoadNameTable(test.session, LibraryKind::kPrintShop, "Title", "grodd.nam", true), 2);
  EXPECT_EQ(test.Rows()[2], "There are 2 graphics in this Print Shop Library");
  EXPECT_EQ(test.session.name_table.Entry(1), Padded("CAT", ' '));
  EXPECT_EQ(test.session.name_table.Entry(2), Padded("DOG", '\x1a'));
  EXPECT_EQ(test.console.screen().RowText(5),
            Padded("CAT", ' ') + Padded("DOG", '\x1a') + std::string(48, ' '));
}

TEST(LoadNameTableTest, MoreThan32767RecordsOverflowBeforeAnythingIsPrinted) {
  TestSession test;
  test.temp.Write("GRHUGE.NAM", std::string(32768 * 16, 'A'));
  test.console.PrintLine("before");
  EXPECT_THAT(
      [&] { LoadNameTable(test.session, LibraryKind::kPrintShop, "Title", "grhuge.nam", false); },
      FailsWith(ErrorNumber::kOverflow));
  EXPECT_EQ(test.Rows()[0], "before");
  EXPECT_EQ(test.Rows()[1], "");
}

}  // namespace
}  // namespace meldix::catalogue
