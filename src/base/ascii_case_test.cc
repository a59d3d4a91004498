/*
 * Checks both ends of the letter ranges, and bytes above 127.
 */
#include "base/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace meldix::base {
namespace {

TEST(AsciiCaseTest, OnlyTheAsciiLettersChange) {
  // The explicit length, 17, keeps the zero byte and the z after it.
  EXPECT_EQ(AsciiUpperCase(std::string("grabc.nam@[`{\x82\x90\0z", 17)),
            std::string("GRABC.NAM@[`{\x82\x90\0Z", 17));
  EXPECT_EQ(AsciiLower('A'), 'a');
  EXPECT_EQ(AsciiLower('Z'), 'z');
  EXPECT_EQ(AsciiLower('@'), '@');
  EXPECT_EQ(AsciiLower('\x90'), '\x90');
  EXPECT_EQ(AsciiUpper('\x82'), '\x82');
}

}  // namespace
}  // namespace meldix::base
