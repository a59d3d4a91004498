/*
 * Runs the path functions over one table, so that each path's name, folded extension and remainder
 * are checked together, then tries extensions that differ in case or only look alike.
 */
#include "base/path_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace meldix::base {
namespace {

TEST(PathPieces, OneRuleForTheNameAndItsExtension) {
  struct Case {
    std::string_view path;
    std::string_view name;
    std::string_view extension;
    std::string_view without;
  };
  for (const Case& test : {
           Case{"GRBIRTH.NAM", "GRBIRTH.NAM", "nam", "GRBIRTH"},
           Case{"clips/sub\\Boris.Art", "Boris.Art", "art", "clips/sub\\Boris"},
           Case{"archive.tar.PNG", "archive.tar.PNG", "png", "archive.tar"},
           Case{"PS.MR.SUN", "PS.MR.SUN", "sun", "PS.MR"},
           // A dot in a folder's name is no extension of the file; a leading dot is none.
           Case{"disks.v2/README", "README", "", "disks.v2/README"},
           Case{"clips/.po", ".po", "", "clips/.po"},
           Case{".profile", ".profile", "", ".profile"},
           Case{"name.", "name.", "", "name"},
           Case{"dir/", "", "", "dir/"},
           Case{"A:CLIP.ART", "A:CLIP.ART", "art", "A:CLIP"},
       }) {
    SCOPED_TRACE(std::string(test.path));
    EXPECT_EQ(FileNamePart(test.path), test.name);
    EXPECT_EQ(FoldedExtension(test.path), test.extension);
    EXPECT_EQ(WithoutExtension(test.path), test.without);
    // An empty extension must not match, even for "name.", where a dot is found but nothing
    // follows it.
    EXPECT_EQ(HasExtension(test.path, test.extension), !test.extension.empty());
  }
  EXPECT_TRUE(HasExtension("x.SvG", "svg"));
  EXPECT_FALSE(HasExtension("x.svgz", "svg"));
  // "svg" has no dot, and the dot of ".svg" is its first byte, so neither has an extension to
  // match.
  EXPECT_FALSE(HasExtension("svg", "svg"));
  EXPECT_FALSE(HasExtension(".svg", "svg"));
}

}  // namespace
}  // namespace meldix::base
