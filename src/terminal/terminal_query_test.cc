/*
 * Runs the answer parser over a table of byte strings, with no real terminal involved, and
 * compares all three results for each. The table covers device attributes with and without sixel,
 * colours of one, two and four hex digits, a malformed colour and an answer cut short.
 */
#include "terminal/terminal_query.h"

#include <gtest/gtest.h>

#include <string>

namespace meldix::terminal {
namespace {

TEST(ParseTerminalAnswersTest, SixelForegroundAndCompleteness) {
  using Rgb = std::array<std::uint8_t, 3>;
  struct Case {
    std::string bytes;
    bool complete;
    bool sixel;
    std::optional<Rgb> foreground;
  };
  // Components are scaled by their digit count: the single digit 8 gives 8 * 255 / 15 = 136, and
  // 8000 out of ffff comes to about 127.502, expected as 128.
  const Case cases[] = {
      {"\x1b[?62;4;6;22c", true, true, std::nullopt},                // xterm -ti vt340
      {"\x1b[?64;1;2;6;9;15;18;21;22c", true, false, std::nullopt},  // xterm, no sixel
      {"\x1b[?1;2c", true, false, std::nullopt},                     // a VT100 answer
      {"\x1b[?4c", true, true, std::nullopt},
      {"\x1b[?14;2c", true, false, std::nullopt},  // 14 is not 4
      {"\x1b]10;rgb:ffff/8000/0000\x1b\\\x1b[?62;4c", true, true, Rgb{255, 128, 0}},
      {"\x1b]10;rgb:d0/d0/d0\x07\x1b[?6c", true, false, Rgb{208, 208, 208}},
      {"\x1b]10;rgb:f/0/8\x07", false, false, Rgb{255, 0, 136}},
      {"\x1b]10;rgb:ffff/ffff\x07\x1b[?1;2c", true, false, std::nullopt},  // malformed
      {"\x1b[?62;4", false, false, std::nullopt},                          // not yet whole
      {"", false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    // Leaves the leading ESC out of the failure message; the empty case is kept apart because
    // substr(1) throws on an empty string.
    SCOPED_TRACE(c.bytes.empty() ? c.bytes : c.bytes.substr(1));
    const TerminalAnswers answers = ParseTerminalAnswers(c.bytes);
    EXPECT_EQ(answers.complete, c.complete);
    EXPECT_EQ(answers.sixel, c.sixel);
    EXPECT_EQ(answers.foreground, c.foreground);
  }
}

}  // namespace
}  // namespace meldix::terminal
