/*
 * Checks the code page 437 tables in both directions: bytes to UTF-8 glyphs, and typed code points
 * back to bytes. Samples pin single entries, a sweep looks for duplicates, and the host's iconv
 * confirms the upper half. The lower pictures rest on the samples, since converters give control
 * characters there.
 */
#include "base/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>

namespace meldix::base {
namespace {

TEST(Cp437, GlyphsOfSampleBytes) {
  struct Case {
    int byte;
    std::string_view glyph;
  };
  const Case cases[] = {
      {0, " "},   {1, "☺"},   {2, "☻"},   {3, "♥"},   {7, "•"},   {8, "◘"},   {9, "○"},
      {10, "◙"},  {13, "♪"},  {15, "☼"},  {16, "►"},  {19, "‼"},  {21, "§"},  {24, "↑"},
      {26, "→"},  {27, "←"},  {28, "∟"},  {31, "▼"},  {32, " "},  {65, "A"},  {126, "~"},
      {127, "⌂"}, {128, "Ç"}, {130, "é"}, {158, "₧"}, {176, "░"}, {186, "║"}, {187, "╗"},
      {201, "╔"}, {205, "═"}, {219, "█"}, {224, "α"}, {225, "ß"}, {254, "■"}, {255, "\u00A0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(GlyphUtf8(static_cast<std::uint8_t>(c.byte)), c.glyph);
  }
}

// Starts at 1 because byte 0 shows the same blank as byte 32 and would count as a repeat.
TEST(Cp437, EveryByteIsOneShownCharacterAndNoneRepeats) {
  // Views suffice: the glyphs lie in static tables that outlive the set.
  std::set<std::string_view> seen;
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    std::string_view glyph = GlyphUtf8(static_cast<std::uint8_t>(byte));
    ASSERT_FALSE(glyph.empty());
    // No control character ever reaches the terminal.
    auto lead = static_cast<unsigned char>(glyph[0]);
    EXPECT_TRUE(lead >= 32 && lead != 127) << "control byte in the glyph";
    EXPECT_TRUE(seen.insert(glyph).second) << "glyph shared with another byte";
  }
}

// glibc's converter is an independent reading of the upper half of the code page.
TEST(Cp437, UpperHalfAgreesWithTheHostConverter) {
  iconv_t converter = iconv_open("UTF-8", "CP437");
  ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
  for (int byte = 128; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    char in = static_cast<char>(byte);
    char out[8] = {};
    char* in_pointer = &in;
    char* out_pointer = out;
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    // iconv moves the pointers and lowers the counts it is given, so both are set afresh for each
    // byte, and the glyph's length is the room used: 8 - 6 = 2 bytes for "Ç".
    ASSERT_NE(iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left),
              static_cast<std::size_t>(-1));
    EXPECT_EQ(GlyphUtf8(static_cast<std::uint8_t>(byte)),
              std::string_view(out, sizeof out - out_left));
  }
  iconv_close(converter);
}

// Look-alikes share a byte with the table's own character, as beta and sharp s do with 225. Code
// points 0 and 7 give nothing: bytes 0 and 7 show a blank and a bullet, and a typed control
// character is neither.
TEST(Cp437, TypedCharactersToBytes) {
  struct Case {
    char32_t code_point;
    std::optional<std::uint8_t> byte;
  };
  const Case cases[] = {
      {U'A', 65},
      {U' ', 32},
      {U'é', 130},
      {U'Ç', 128},
      {U'ß', 225},
      {U'β', 225},
      {U'µ', 230},
      {U'μ', 230},
      {U'═', 205},
      {U'\u00A0', 255},
      {U'♥', 3},
      {U'⌂', 127},
      {U'€', std::nullopt},
      {U'\u0000', std::nullopt},
      {U'\u0007', std::nullopt},
      {U'😀', std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.code_point));
    EXPECT_EQ(ByteForCodePoint(c.code_point), c.byte);
  }
}

TEST(Cp437, GlyphsOfAByteStringKeepZeroBytes) {
  // The length 4 keeps the zero byte, which shows as a blank between A and the smiley.
  EXPECT_EQ(GlyphsUtf8(std::string("A\0\x01\xC9", 4)), "A ☺╔");
}

}  // namespace
}  // namespace meldix::base
