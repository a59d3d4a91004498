/*
 * Checks labels and cleaned text against tables of raw bytes and the UTF-8 expected for them.
 */
#include "view/labels.h"

#include <gtest/gtest.h>

#include <string>

namespace meldix::view {
namespace {

TEST(GraphicLabelTest, NumberAndNameAsTheirGlyphs) {
  struct Case {
    int number;
    std::string name;
    std::string expected;
  };
  // Names with zero bytes are given with their length, since a plain literal would end at the
  // first zero. The name of 16 blanks shows that the blank after the number stays when nothing
  // follows it.
  const Case cases[] = {
      {12, "BIRTHDAYCAKE    ", "12 BIRTHDAYCAKE"},
      {1, std::string("CAT\0\0\0\0\0\0\0\0\0\0\0\0\0", 16), "1 CAT"},
      // A Print Shop name keeps copies of its 16th byte: here the PC's smiley and a card suit.
      {3, "ROCKET\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01", "3 ROCKET☺☺☺☺☺☺☺☺☺☺"},
      {4, std::string("A\0B\x82\x1b\x7f", 6), "4 A B\xC3\xA9←⌂"},
      {5, std::string(16, ' '), "5 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(GraphicLabel(c.number, c.name), c.expected);
  }
}

TEST(PrintableTest, ControlsAndMalformedBytesBecomeReplacementCharacters) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // The literal with C1 is split because a hex escape would otherwise take the digits 3 and 1 into
  // itself. Each malformed byte gives its own U+FFFD, so the three-byte surrogate gives three.
  const Case cases[] = {
      {"GRBIRTH", "GRBIRTH"},
      {"caf\xC3\xA9 \xE2\x98\xBA", "caf\xC3\xA9 \xE2\x98\xBA"},
      {"\x1b[2J", "\xEF\xBF\xBD[2J"},
      {"a\x07\x7f", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC2\x9B"
       "31m",
       "\xEF\xBF\xBD"
       "31m"},                                                   // C1 control introducer
      {"\xFF\xC3", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // no UTF-8 / cut short
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Printable(c.text), c.expected);
  }
  // Three cells here are 2 + 3 + 1 = 6 bytes, so a cut by bytes would fail.
  EXPECT_EQ(FirstCells("é☺abc", 3), "é☺a");
}

}  // namespace
}  // namespace meldix::view
