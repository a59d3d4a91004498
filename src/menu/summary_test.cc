#include "menu/summary.h"

#include <gtest/gtest.h>

#include <string>

namespace meldix::menu {
namespace {

using catalogue::ConversionOutcome;
using End = ConversionOutcome::End;

TEST(SummaryLine, SaysWhatTheConversionWrote) {
  struct Case {
    ConversionOutcome outcome;
    std::string line;
  };
  const Case cases[] = {
      {{End::kLibrary, 12, 12, "birth.sdr", "birth.shp"},
       "12 graphics written to birth.sdr and birth.shp"},
      {{End::kLibrary, 1, 1, "x.sdr", "x.shp"}, "1 graphic written to x.sdr and x.shp"},
      {{End::kLibrary, 0, 0, "none.sdr", "none.shp"},
       "0 graphics written to none.sdr and none.shp"},
      {{End::kLibrary, 12, 11, "grbirds.nam", "grbirds.dat"},
       "11 of 12 graphics written to grbirds.nam and grbirds.dat; 1 cannot be converted"},
      {{End::kLibrary, 1, 0, "grx.nam", "grx.dat"},
       "0 of 1 graphic written to grx.nam and grx.dat; 1 cannot be converted"},
      {{End::kLibrary, 3, 0, "grx.nam", "grx.dat"},
       "0 of 3 graphics written to grx.nam and grx.dat; 3 cannot be converted"},
      {{End::kPictures, 12, 12}, "12 pictures written"},
      {{End::kPictures, 1, 1}, "1 picture written"},
      {{End::kPictures, 0, 0}, "0 pictures written"},
      {{End::kNoLibrary}, "No library converted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SummaryLine(c.outcome), c.line);
  }
}

}  // namespace
}  // namespace meldix::menu
