/*
 * Checks ASCII case at the edges of its ranges, and which names count as having a drive prefix.
 */
#include "base/bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace meldix::base {
namespace {

TEST(BytesTest, OnlyTheAsciiLettersChangeCase) {
  // The neighbours of both letter ranges; the length 7 keeps the final zero byte.
  for (const char byte : std::string("@[`{\x82\x90\0", 7)) {
    EXPECT_EQ(AsciiUpper(byte), byte);
    EXPECT_EQ(AsciiLower(byte), byte);
  }
  EXPECT_EQ(AsciiUpper('a'), 'A');
  EXPECT_EQ(AsciiUpper('z'), 'Z');
  EXPECT_EQ(AsciiLower('A'), 'a');
  EXPECT_EQ(AsciiLower('Z'), 'z');
  EXPECT_EQ(AsciiLower('@'), '@');
  EXPECT_EQ(AsciiLower('\x90'), '\x90');
}

TEST(BytesTest, KnowsDrivePrefixes) {
  EXPECT_TRUE(HasDrivePrefix("A:CLIP"));
  EXPECT_TRUE(HasDrivePrefix("c:"));
  EXPECT_FALSE(HasDrivePrefix("grA:CLIP.nam"));
  EXPECT_FALSE(HasDrivePrefix("1:x"));
  // Too short: refused before name[1] is read.
  EXPECT_FALSE(HasDrivePrefix("A"));
}

}  // namespace
}  // namespace meldix::base
