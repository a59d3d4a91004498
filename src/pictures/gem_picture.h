#pragma once
// GEM IMG pictures (.img), the bitmaps of Digital Research's GEM programs on the PC and the
// Atari ST: monochrome of any size, their rows compressed. A PC floppy image shares the
// extension, so a GEM picture is told by its header alone. Pure code on bytes in memory; no
// I/O. Depends on base/problem.h (Read) and imaging/graphic.h.

#include <string>
#include <string_view>

#include "base/problem.h"
#include "formats/format.h"
#include "imaging/graphic.h"

namespace meldix::pictures {

// The most pixels a side that a GEM header's signed 16-bit words hold.
inline constexpr int kGemLargestSide = 32767;

// What a GEM IMG header declares, read without decoding a row. The pixel's size on paper is
// what a picture's aspect is told by: 85 x 85 microns is a printer's 300 dots an inch, 353 x 353
// a point; a pixel twice as high as wide (a screen of 640 x 200) wants each row shown twice.
struct GemHeader {
  int header_words = 0;  // the rows begin at twice this many bytes
  int planes = 0;
  int pattern_bytes = 0;  // the length of a pattern run's pattern
  int pixel_width_microns = 0;
  int pixel_height_microns = 0;
  int width_pixels = 0;
  int height_rows = 0;
};

// A confidence from 0 to 100 (as the format table's Identify takes it) that `bytes` are a GEM
// IMG picture: a header whose every field is one a GEM program writes, more when the name ends
// in ".img". The extension alone claims nothing, since a floppy image shares it.
int IdentifyGem(std::string_view bytes, std::string_view file_name);

// The header of `bytes`, or its problem: cut short, shorter than the 8 words every header
// holds or longer than the file, or a size of no pixels. Planes and sizes are given as declared
// (ReadGem refuses more than one plane and sizes beyond kMostPicturePixels).
base::Read<GemHeader> ReadGemHeader(std::string_view bytes);

// A monochrome picture (1 plane; 1 = ink), every kind of code decoded: solid runs, pattern
// runs of the header's pattern length, bit strings and vertical replication (which, as GEM's
// readers take it, repeats the row it stands in, wherever in the row it stands). A
// replication past the last row stops there; bytes after the last row are ignored. Refused:
// more planes, a size beyond kMostPicturePixels (before anything is decoded), a run that goes
// past the end of its row, an unknown code, and a file that ends before the last row. The
// graphic's name is empty; the bits beyond the width clear.
base::Read<imaging::Graphic> ReadGem(std::string_view bytes);

// A version 1 picture of 1 plane, pattern length 2, pixels of 353 x 353 microns (a point, as the
// PDF prints a pixel), the graphic's VisibleWidth wide, each row written `row_repeat` times,
// compressed as the GEM programs compress: equal rows in turn as one vertical replication (up
// to 255), runs of bytes 00 or FF as solid runs, a pair of bytes met again as a pattern run, and
// the rest as bit strings.
// REQUIRES: row_repeat >= 1; the width and the rows written between 1 and kGemLargestSide.
std::string WriteGem(const imaging::Graphic& graphic, int row_repeat);

// The row of GEM IMG pictures (formats/format.h).
extern const formats::Format kGemFormat;

}  // namespace meldix::pictures
