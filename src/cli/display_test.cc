#include "cli/display.h"

#include <gtest/gtest.h>

#include <string>

#include "base/problem.h"

namespace meldix::cli {
namespace {

TEST(ShownPath, KeepsUtf8AndShowsControlBytesAsGlyphs) {
  struct Case {
    std::string path;
    std::string shown;
  };
  const Case cases[] = {
      {"clips/GRBIRTH.NAM", "clips/GRBIRTH.NAM"},
      {"caf\xc3\xa9.sdr", "caf\xc3\xa9.sdr"},              // UTF-8 stays
      {"caf\x82.sdr", "caf\xc3\xa9.sdr"},                  // code page 437 byte 130 is é
      {std::string("a\x1b[2Jb", 6), "a\xe2\x86\x90[2Jb"},  // ESC is shown as its arrow
      {std::string("a\x07\x7f", 3), "a\xe2\x80\xa2\xe2\x8c\x82"},
      {"x\xc2\x9b"
       "y",
       "x\xef\xbf\xbdy"},                            // C1 CSI in UTF-8 form
      {"\xed\xa0\x80", "\xcf\x86\xc3\xa1\xc3\x87"},  // a surrogate is no UTF-8: three glyphs
      // Bidirectional controls would reorder the line: U+202E (RLO), U+202A, U+2066, U+2069.
      {"a\xe2\x80\xaegpj.exe", "a\xef\xbf\xbdgpj.exe"},
      {"\xe2\x80\xaa\xe2\x81\xa6x\xe2\x81\xa9", "\xef\xbf\xbd\xef\xbf\xbdx\xef\xbf\xbd"},
      {"\xe2\x80\xa9\xe2\x81\xaa", "\xe2\x80\xa9\xe2\x81\xaa"},  // U+2029, U+206A stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ShownPath(c.path), c.shown);
  }
}

TEST(ShownName, DropsTrailingBlanksAndZerosAndShowsGlyphs) {
  EXPECT_EQ(ShownName(std::string("CAT\0\0\0\0\0\0\0\0\0\0\0\0\0", 16)), "CAT");
  EXPECT_EQ(ShownName("TOP HAT         "), "TOP HAT");
  EXPECT_EQ(ShownName(std::string("\x01\x82 X\0", 5)), "\xe2\x98\xba\xc3\xa9 X");
}

// The command line's counts use the format readers' separators.
TEST(WithThousands, PutsCommasBetweenThousands) {
  EXPECT_EQ(base::WithThousands(0), "0");
  EXPECT_EQ(base::WithThousands(999), "999");
  EXPECT_EQ(base::WithThousands(7436), "7,436");
  EXPECT_EQ(base::WithThousands(1234567), "1,234,567");
}

TEST(JsonString, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(JsonString(std::string("\x01\n", 2)), "\"\\u0001\\u000a\"");
  EXPECT_EQ(JsonString("\xc3\xa9"), "\"\xc3\xa9\"");
}

}  // namespace
}  // namespace meldix::cli
