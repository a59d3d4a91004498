/*
 * Runs one table of sizes and file names through DescribeNoClipArt and IdentifyNoClipArt, so that
 * the words given for a file and the score it earns are checked against the same expectation.
 */
#include "formats/no_clip_art.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace meldix::formats {
namespace {

TEST(NoClipArtTest, TellsTheFilesThatHoldNoPicture) {
  struct Case {
    std::size_t size;
    std::string_view file_name;
    std::optional<std::string> what;
  };
  // The cases without words sit close to the rules: $C323 and $C313 are the auxiliary types left
  // out of the $F8 rule, MR.SUN is a BIN file but 572 bytes long, and SMALL has the 148 bytes but
  // no type suffix.
  const Case cases[] = {
      {1000, "BORDERS#f8c311", "a Print Shop GS border, pattern or font (type $F8/$C311)"},
      {1000, "FONT#f8c322", "a Print Shop GS border, pattern or font (type $F8/$C322)"},
      {1000, "PATTERN#F8C316", "a Print Shop GS border, pattern or font (type $F8/$C316)"},
      {148, "BORDER.A#064800", "an Apple II Print Shop border or font (a BIN file of 148 bytes)"},
      {300, "PN.STORY", "a Newsroom text panel"},
      {300, "disk/pg.FRONT", "a Newsroom page layout"},
      {1716, "BALLOONS#f8c323", std::nullopt},
      {640, "BORIS#f8c313", std::nullopt},
      {572, "MR.SUN#065800", std::nullopt},
      {148, "SMALL", std::nullopt},
      {300, "PH.EAGLE", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name);
    // The content is all zero bytes, so the cases differ in size and name alone.
    const std::string bytes(c.size, '\0');
    EXPECT_EQ(DescribeNoClipArt(bytes, c.file_name), c.what);
    // A type suffix is the file system's word; a Newsroom prefix only a little more than an
    // extension, which any content another kind claims outweighs.
    const int expected = !c.what                                           ? 0
                         : c.file_name.find('#') != std::string_view::npos ? kBySignature
                                                                           : kByExtension + 2;
    EXPECT_EQ(IdentifyNoClipArt(bytes, c.file_name), expected);
  }
}

}  // namespace
}  // namespace meldix::formats
