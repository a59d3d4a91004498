#pragma once
// The libraries the show and sheet tests look at: a PrintMaster library of two small graphics
// whose pixels spell a cross (so that every braille dot and every quadrant is met), and a Print
// Shop library of three whole graphics with names that the listing cleans. Test code only.

#include <string>
#include <vector>

#include "support/library_bytes.h"
#include "support/pixel_pattern.h"
#include "support/temp_directory.h"

namespace meldix::testing {

// PATTERN.SDR + PATTERN.SHP: "Cross" and "x_y" (listed CROSS and XY), both the cross.
inline void WritePatternLibrary(const TempDirectory& directory) {
  const std::string shape = ShapeRecordBytes(1, 8, 6, PatternGraphic(kCross).rows);
  directory.Write("PATTERN.SDR", ZeroFilledName("Cross") + ZeroFilledName("x_y"));
  directory.Write("PATTERN.SHP", shape + shape);
}

// The stored names of GRTEST and the names the listing shows for them.
inline const std::vector<std::string> kPrintShopNames = {"Cat", "BIRTHDAY CAKE", "TREE 2 (BIG)"};

// GRTEST.NAM + GRTEST.DAT: three graphics of varied pixels.
inline std::string WritePrintShopLibrary(const TempDirectory& directory) {
  std::string names;
  for (const std::string& name : kPrintShopNames) names += PaddedName(name, ' ');
  std::string data;
  for (int i = 0; i < 3; ++i) data += Pattern(kDataRecordBytes, 7 + i);
  directory.Write("GRTEST.NAM", names);
  directory.Write("GRTEST.DAT", data);
  return data;
}

}  // namespace meldix::testing
