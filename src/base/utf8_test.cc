#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace meldix::base {
namespace {

TEST(Utf8Test, DecodesWellFormedSequencesAndRefusesTheRest) {
  struct Case {
    std::string_view bytes;
    std::size_t length;  // 0: refused
    char32_t code_point;
  };
  const Case cases[] = {
      {"A", 1, U'A'},
      {"\xC3\xA9", 2, U'\u00E9'},      // é
      {"\xE2\x95\x90", 3, U'\u2550'},  // ═
      {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
      {"\x82", 0, 0},              // a continuation byte alone (é in code page 437)
      {"\xC0\xAF", 0, 0},          // overlong '/'
      {"\xE0\x80\xAF", 0, 0},      // overlong '/'
      {"\xED\xA0\x80", 0, 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xE2\x95", 0, 0},          // cut short by the end
      {"\xC3(", 0, 0},             // a lead byte without its continuation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    char32_t code_point = 0;
    EXPECT_EQ(DecodeUtf8(c.bytes, 0, &code_point), c.length);
    if (c.length > 0) {
      EXPECT_EQ(code_point, c.code_point);
    }
  }
}

TEST(Utf8Test, EncodesEveryLengthAsItDecodes) {
  for (const char32_t code_point : {U'\u0041', U'\u00E9', U'\u2550', U'\U0001F600'}) {
    std::string text;
    AppendUtf8(text, code_point);
    char32_t decoded = 0;
    EXPECT_EQ(DecodeUtf8(text, 0, &decoded), text.size());
    EXPECT_EQ(decoded, code_point);
  }
  std::string text;
  AppendUtf8(text, U'\u2550');
  EXPECT_EQ(text, "\xE2\x95\x90");
}

}  // namespace
}  // namespace meldix::base
