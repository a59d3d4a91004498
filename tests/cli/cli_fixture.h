#pragma once
// What the command-line tests share: the command line run in-process on a temporary folder
// with its two streams captured, builders of small libraries, and GraphicsMagick as an
// independent reader of every picture written. Test code only.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "support/directory_entries.h"
#include "support/graphics_magick.h"
#include "support/library_bytes.h"
#include "support/temp_directory.h"

namespace meldix::testing {

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The 16 bytes of a bitmap row set from text: '#' ink, '.' paper, read left to right.
struct Bitmap {
  int width_pixels = 0;
  int row_bytes = 0;
  int rows = 0;
  std::string bits;
};

// A bitmap of `rows` rows of `row_bytes` bytes from Pattern, the bits beyond `width_pixels`
// cleared (a library read back has none there to keep).
inline Bitmap PatternBitmap(int width_pixels, int row_bytes, int rows, int seed) {
  Bitmap bitmap{width_pixels, row_bytes, rows,
                Pattern(static_cast<std::size_t>(row_bytes * rows), seed)};
  for (int y = 0; y < rows; ++y) {
    for (int x = width_pixels; x < row_bytes * 8; ++x) {
      char& byte = bitmap.bits[static_cast<std::size_t>(y * row_bytes + x / 8)];
      byte = static_cast<char>(static_cast<unsigned char>(byte) & ~(0x80u >> (x % 8)));
    }
  }
  return bitmap;
}

// Equal bytes, or where they first differ (files too long to print whole).
inline ::testing::AssertionResult SameBytes(const std::string& actual,
                                            const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << actual.size() << " bytes against " << expected.size()
                                       << ", first different at byte " << at;
}

// The command line run in-process in `folder`, as if on `processors` processors.
inline CliRun RunCommandLineIn(const std::string& folder, const std::vector<std::string>& arguments,
                               unsigned processors = 4) {
  std::ostringstream out;
  std::ostringstream err;
  cli::Environment environment;
  environment.working_folder = folder;
  environment.out = &out;
  environment.error = &err;
  environment.processors = processors;
  CliRun run;
  run.status = cli::RunCommandLine(arguments, environment);
  run.out = out.str();
  run.err = err.str();
  return run;
}

struct CliTest : ::testing::Test {
  TempDirectory temp;

  CliRun Run(const std::vector<std::string>& arguments) const {
    return RunCommandLineIn(temp.str(), arguments);
  }

  std::string Path(const std::string& name) const { return (temp.path() / name).string(); }
  void MakeFolder(const std::string& name) const {
    std::filesystem::create_directories(temp.path() / name);
  }
  // The names of the files in `folder`, sorted.
  std::vector<std::string> FilesIn(const std::string& folder = ".") const {
    return EntryNames(temp.path() / folder);
  }

  // A Print Shop library `base`.NAM + .DAT of blank-filled names and pattern bitmaps.
  std::vector<Bitmap> WritePrintShop(const std::string& base, const std::vector<std::string>& names,
                                     int seed = 1) const {
    std::string name_file;
    std::string data_file;
    std::vector<Bitmap> bitmaps;
    for (std::size_t i = 0; i < names.size(); ++i) {
      name_file += PaddedName(names[i], ' ');
      bitmaps.push_back(PatternBitmap(88, 11, 52, seed + static_cast<int>(i)));
      data_file += bitmaps.back().bits;
    }
    temp.Write(base + ".NAM", name_file);
    temp.Write(base + ".DAT", data_file);
    return bitmaps;
  }

  // A PrintMaster library `base`.SDR + .SHP of zero-filled names and the bitmaps given.
  void WritePrintMaster(const std::string& base, const std::vector<std::string>& names,
                        const std::vector<Bitmap>& bitmaps) const {
    std::string name_file;
    std::string shape_file;
    for (std::size_t i = 0; i < names.size(); ++i) {
      name_file += ZeroFilledName(names[i]);
      shape_file += ShapeRecordBytes(bitmaps[i].row_bytes, bitmaps[i].rows, bitmaps[i].width_pixels,
                                     bitmaps[i].bits);
    }
    temp.Write(base + ".SDR", name_file);
    temp.Write(base + ".SHP", shape_file);
  }

  // GraphicsMagick reads `name` (any picture kind) with exactly the pixels of `bitmap`, each
  // row `row_repeat` times.
  void ExpectPixels(const std::string& name, const Bitmap& bitmap, int row_repeat = 1) const {
    SCOPED_TRACE(name);
    ASSERT_TRUE(GraphicsMagickInstalled()) << "GraphicsMagick (gm) is needed";
    const bool art = name.ends_with(".ART") || name.ends_with(".art");
    const Pbm pbm = ReadWithGraphicsMagick(Path(name), art ? "ART:" : "");
    ASSERT_EQ(pbm.width, bitmap.width_pixels);
    ASSERT_EQ(pbm.height, bitmap.rows * row_repeat);
    int wrong = 0;
    for (int y = 0; y < pbm.height && wrong < 5; ++y) {
      for (int x = 0; x < pbm.width && wrong < 5; ++x) {
        const auto byte = static_cast<unsigned char>(
            bitmap.bits[static_cast<std::size_t>((y / row_repeat) * bitmap.row_bytes + x / 8)]);
        const bool ink = ((byte >> (7 - x % 8)) & 1) != 0;
        if (pbm.black[static_cast<std::size_t>(y * pbm.width + x)] != ink) {
          ADD_FAILURE() << "pixel " << x << "," << y << " should be " << (ink ? "ink" : "paper");
          ++wrong;
        }
      }
    }
  }
};

}  // namespace meldix::testing
