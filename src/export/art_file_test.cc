#include "export/art_file.h"

#include <gtest/gtest.h>

#include <string>

namespace meldix::picture_export {
namespace {

TEST(ArtNameFromAnswer, CutsToEightKeepsOneExtensionAndMakesCapitals) {
  struct Case {
    std::string answer;
    std::string expected;
  };
  const Case cases[] = {
      {"dog", "DOG.ART"},
      {"DOG.ART", "DOG.ART"},
      // The extension typed in any case: no second one, and the cut to 8 before it.
      {"dog.art", "DOG.ART"},
      {"star.art", "STAR.ART"},
      {"Star.Art", "STAR.ART"},
      {"BIRTHDAYS", "BIRTHDAY.ART"},
      {"BIRTHDAYS.art", "BIRTHDAY.ART"},
      {"ABCDE.ART", "ABCDE.ART"},
      {"ABCDEFGH.ART", "ABCDEFGH.ART"},
      {"CAT.PIC", "CAT.PIC.ART"},
      {"cat3", "CAT3.ART"},
      {"a", "A.ART"},
      {"ART", "ART.ART"},
      {"top hat\xE9", "TOP HAT\xE9.ART"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(ArtNameFromAnswer(c.answer), c.expected);
  }
}

}  // namespace
}  // namespace meldix::picture_export
