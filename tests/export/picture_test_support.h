#pragma once
// What the picture export tests share: the program fixture with builders for the two kinds of
// library, and GraphicsMagick as an independent reader of the pictures written. Depends on the
// shared test support only.

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/graphics_magick.h"
#include "support/library_bytes.h"
#include "support/program_fixture.h"

namespace meldix::testing {

// One program session on a fresh temporary directory: the conversion under test is called
// directly with `session`, and the keyboard holds what the user types.
struct ExportRun : ProgramFixture {
  // grlib.nam with a record for each name and grlib.dat holding `data`; the user picks grlib.
  void MakePrintShopLibrary(const std::vector<std::string>& names, std::string_view data) {
    temp.Write("grlib.nam", NameRecords(names));
    temp.Write("grlib.dat", data);
    keyboard.Type("grlib\n");
  }
  // clips.sdr with a record for each name and clips.shp holding `shapes`; the user picks clips.
  void MakePrintMasterLibrary(const std::vector<std::string>& names, std::string_view shapes) {
    temp.Write("clips.sdr", NameRecords(names));
    temp.Write("clips.shp", shapes);
    keyboard.Type("clips\n");
  }

  // The transcript from the first progress line on (the listing before it is the catalogue's).
  std::vector<std::string> ProgressRows() const {
    std::vector<std::string> rows = display.TrimmedRows();
    std::size_t first = 0;
    while (first < rows.size() && !rows[first].starts_with("Converting Graphic #")) ++first;
    return std::vector<std::string>(rows.begin() + static_cast<std::ptrdiff_t>(first), rows.end());
  }
  std::string Path(const std::string& name) const { return (temp.path() / name).string(); }

 private:
  static std::string NameRecords(const std::vector<std::string>& names) {
    std::string records;
    for (const std::string& name : names) records += ZeroFilledName(name);
    return records;
  }
};

// A progress line as the transcript shows it (trailing blanks removed).
inline std::string ProgressRow(int number, std::string_view entry, std::string_view candidate) {
  std::string row = "Converting Graphic # ";
  row += " " + std::to_string(number) + " ";
  row += entry;
  row += " to ";
  row += candidate;
  return row;
}

// The source bitmap a picture was made from: `rows` rows of `row_bytes` bytes, a set bit black,
// the most significant bit the leftmost pixel.
struct SourceBitmap {
  int width_pixels;
  int row_bytes;
  int rows;
  std::string bits;
};

// GraphicsMagick reads the picture `art_path` as a bitmap as wide as the source states and twice
// as high, with the source's pixels, every row doubled.
inline void ExpectGraphicsMagickReads(const std::string& art_path, const SourceBitmap& source) {
  if (!GraphicsMagickInstalled()) {
    GTEST_SKIP() << "GraphicsMagick (gm) is not installed; the picture checks need it";
  }
  SCOPED_TRACE(art_path);
  const Pbm pbm = ReadWithGraphicsMagick(art_path, "ART:");
  ASSERT_EQ(pbm.width, source.width_pixels);
  ASSERT_EQ(pbm.height, 2 * source.rows);
  ASSERT_EQ(pbm.black.size(), static_cast<std::size_t>(pbm.width * pbm.height));
  int wrong = 0;
  for (int y = 0; y < pbm.height && wrong < 5; ++y) {
    for (int x = 0; x < pbm.width && wrong < 5; ++x) {
      const auto byte = static_cast<unsigned char>(
          source.bits[static_cast<std::size_t>((y / 2) * source.row_bytes + x / 8)]);
      const bool set = ((byte >> (7 - x % 8)) & 1) != 0;
      if (pbm.black[static_cast<std::size_t>(y * pbm.width + x)] != set) {
        ADD_FAILURE() << "pixel " << x << "," << y << " should be " << (set ? "black" : "white");
        ++wrong;
      }
    }
  }
}

}  // namespace meldix::testing
