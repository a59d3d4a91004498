/*
 * Checks the suffix rules in both directions, splitting names and writing suffixes, and then the
 * stem that goes before a suffix. The tables pair ordinary names with ones at the edge of each
 * rule. Expected values are written out in full, so no test relies on another function being
 * right.
 */
#include "formats/prodos_type.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace meldix::formats {
namespace {

TEST(ProdosTypeTest, SplitsTheSuffixOffTheName) {
  struct Case {
    std::string_view file_name;
    std::string_view name;
    std::optional<ProdosType> type;
  };
  // "#000000" has an empty name and a type of all zeros, which must stay distinct from no type at
  // all.
  const Case cases[] = {
      {"BORIS#f8c313", "BORIS", ProdosType{0xF8, 0xC313}},
      {"PS.MR.SUN#065800", "PS.MR.SUN", ProdosType{0x06, 0x5800}},
      {"art/PS.MR.SUN#06A8FF", "PS.MR.SUN", ProdosType{0x06, 0xA8FF}},
      {"#000000", "", ProdosType{0x00, 0x0000}},
      {"BORIS#f8c31", "BORIS#f8c31", std::nullopt},
      {"BORIS#f8c31g", "BORIS#f8c31g", std::nullopt},
      {"BORISf8c313", "BORISf8c313", std::nullopt},
      {"dir/BORIS", "BORIS", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name);
    const ProdosName split = SplitProdosName(c.file_name);
    EXPECT_EQ(split.name, c.name);
    EXPECT_EQ(split.type, c.type);
  }
}

TEST(ProdosTypeTest, WritesTheSuffixInLowerCaseHex) {
  EXPECT_EQ(ProdosSuffix({0x06, 0x5800}), "#065800");
  EXPECT_EQ(ProdosSuffix({0xF8, 0xC323}), "#f8c323");
  EXPECT_EQ(ProdosSuffix({0x00, 0x000A}), "#00000a");
}

TEST(ProdosTypeTest, StemKeepsWhatProdosNamesHold) {
  struct Case {
    std::string_view name;
    std::string_view stem;
  };
  // The explicit length of 7 keeps the zero byte and "DOG" inside the view; a plain literal would
  // end at the zero.
  const Case cases[] = {
      {"Mr. Sun", "MR.SUN"},
      {"2 cats", "CATS"},
      {"..9LIVES", "LIVES"},
      {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNO"},
      {std::string_view("CAT\0DOG", 7), "CAT"},
      {"HAPPY B-DAY!!!!!", "HAPPYBDAY"},
      {"", "CLIP00007"},
      {"1234 !", "CLIP00007"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(ProdosFileStem(c.name, 7), c.stem);
  }
}

}  // namespace
}  // namespace meldix::formats
