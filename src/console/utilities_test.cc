/*
 * Checks the byte edits on short strings and the drawing on a screen of 25 rows and 80 columns.
 * The drawing tests compare whole rows through RowText and then single attributes, so that a cell
 * changed outside the box or the text is noticed as well as a wrong one inside it.
 */
#include "console/utilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_terminal.h"
#include "terminal/text_screen.h"

namespace meldix::console {
namespace {

using terminal::TextScreen;
using testing::RowText;

TEST(RemoveRange, KeptBytesMoveToTheFrontAndTheLastByteFillsTheRest) {
  struct Case {
    std::string text;
    std::string result;
    int kept;
  };
  // The cases cover a removed byte in the middle, at both ends, an empty text, a text with nothing
  // kept and one with nothing removed. In "/A/" the last byte is itself removed but still serves
  // as the filler.
  const std::vector<Case> cases = {
      {"A/B", "ABB", 2}, {"/A/", "A//", 1}, {"", "", 0}, {"///", "///", 0}, {"AB", "AB", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(RemoveRange(text, '/', '/'), c.kept);
    EXPECT_EQ(text, c.result);
  }
}

// Both bounds belong to the range, so a and z go. The bytes 0x80 and 0xFF move to the front, and
// 0xFF fills the two positions left over.
TEST(RemoveRange, ComparesBytesUnsigned) {
  std::string text = "a\x80z\xff";
  EXPECT_EQ(RemoveRange(text, 'a', 'z'), 2);
  EXPECT_EQ(text, "\x80\xff\xff\xff");
}

TEST(XorBytes, InvertsEveryByteWith255) {
  // The length is given because the text begins with a zero byte, where a plain literal would end.
  std::string text("\x00\x0f\xff", 3);
  XorBytes(text, 255);
  EXPECT_EQ(text, std::string("\xff\xf0\x00", 3));
}

TEST(DrawBox, FrameAroundTheInteriorOnTheScreenBorder) {
  TextScreen screen;
  // A marked cell inside the box shows that the interior is blanked and its attribute replaced.
  screen.at(12, 40) = terminal::Cell{'x', 0x4F};
  // An interior of columns 2 to 79 and rows 2 to 24 puts the frame exactly on the outermost cells,
  // columns 1 and 80 and rows 1 and 25.
  DrawBox(screen, 2, 2, 79, 24, Frame::kDouble, 1, 0);
  EXPECT_EQ(RowText(screen, 1), "\xC9" + std::string(78, '\xCD') + "\xBB");
  EXPECT_EQ(RowText(screen, 25), "\xC8" + std::string(78, '\xCD') + "\xBC");
  for (int row = 2; row <= 24; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(RowText(screen, row), "\xBA" + std::string(78, ' ') + "\xBA");
  }
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(screen.at(row, column).attribute, 1);
  }
}

TEST(DrawBox, BlankFrameLeavesTheCellsAroundIt) {
  TextScreen screen;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) screen.at(row, column) = terminal::Cell{'.', 7};
  }
  // The interior is columns 4 to 6 of row 3, so with its frame the box covers columns 3 to 7 of
  // rows 2 to 4: two dots, five blanks and 73 dots in each of these rows.
  DrawBox(screen, 4, 3, 6, 3, Frame::kBlank, 14, 1);
  EXPECT_EQ(RowText(screen, 1), std::string(80, '.'));
  EXPECT_EQ(RowText(screen, 2), "..     " + std::string(73, '.'));
  EXPECT_EQ(RowText(screen, 3), "..     " + std::string(73, '.'));
  EXPECT_EQ(RowText(screen, 4), "..     " + std::string(73, '.'));
  EXPECT_EQ(RowText(screen, 5), std::string(80, '.'));
  EXPECT_EQ(screen.at(2, 3).attribute, 1 * 16 + 14);
  EXPECT_EQ(screen.at(4, 7).attribute, 1 * 16 + 14);
  EXPECT_EQ(screen.at(4, 8).attribute, 7);
}

TEST(PutText, RunsPastColumn80IntoTheNextRowAndKeepsAttributes) {
  TextScreen screen;
  screen.at(3, 79).attribute = 0x1E;
  screen.at(4, 1).attribute = 0x70;
  // The literal is split after \xCD because the D and E that follow are hexadecimal digits and
  // would be read as part of the escape. From column 78 three bytes reach column 80, and the other
  // two go to row 4.
  PutText(screen,
          std::string("AB\xCD"
                      "DE",
                      5),
          3, 78);
  EXPECT_EQ(RowText(screen, 3), std::string(77, ' ') + "AB\xCD");
  EXPECT_EQ(RowText(screen, 4), "DE" + std::string(78, ' '));
  EXPECT_EQ(screen.at(3, 79).attribute, 0x1E);
  EXPECT_EQ(screen.at(4, 1).attribute, 0x70);
  EXPECT_EQ(screen.at(4, 2).attribute, 7);
}

// Only two cells are left from column 79 of the last row; c would go to row 26 and is dropped.
TEST(PutTextAttr, SetsTheAttributeOfEveryCellWritten) {
  TextScreen screen;
  PutTextAttr(screen, "abc", 25, 79, 14);
  EXPECT_EQ(RowText(screen, 25).substr(78), "ab");
  EXPECT_EQ(screen.at(25, 78).attribute, 7);
  EXPECT_EQ(screen.at(25, 79).attribute, 14);
  EXPECT_EQ(screen.at(25, 80).attribute, 14);
}

}  // namespace
}  // namespace meldix::console
