#pragma once
// PFS: First Publisher pictures (.ART) on bytes in memory: every layout found in collections
// (art_format.h has the byte tables), read into a graphic or refused with the reason, and
// written as the menu program writes them. Pure code: no I/O. Depends on graphic.h and
// problem.h.

#include <string>
#include <string_view>

#include "base/problem.h"
#include "formats/format.h"
#include "imaging/graphic.h"

namespace meldix::formats {

// What a First Publisher picture's header declares, read without decoding a pixel: its size
// and its layout.
enum class ArtLayout { kStandard, kHighResolution };
struct ArtSize {
  int width_pixels = 0;
  int height = 0;
  ArtLayout layout = ArtLayout::kStandard;
};
// The size of the picture in `bytes`, or the problem of its header, in the words ReadArtPicture
// uses: a header cut short, edges that make no picture, a bit depth other than 1, or (standard
// layout) a file length that does not match the size. The lines of a high-resolution picture are
// not decoded, so ReadArtPicture may still refuse one whose size is given here; it also refuses
// a size beyond kMostPicturePixels (problem.h), which is given here as declared (PixelBudgetProblem
// words it). Reads the first 12 bytes and the length of `bytes` only.
base::Read<ArtSize> ReadArtSize(std::string_view bytes);

// First Publisher, every layout found in collections (art_format.h has the byte tables): the
// standard one (left, right, top, bottom as 16-bit little-endian words; lines padded to an even
// length; 1 = white), the same with one extra line at the end (dropped), and the
// high-resolution one (0xFFFF, 300, 300, width, height, 1, then a PackBits run a line, each
// line the bytes of its pixels, or those padded to an even length when only that decodes to
// the file's end exactly). A picture is refused, never guessed at: a header whose size the
// file does not match, a line that does not decode, bytes after the last line, and a size
// beyond kMostPicturePixels (before anything is decoded; the lines are decoded one at a time
// into the graphic, nothing of the picture's size held beside it). The graphic's name is empty;
// its rows hold the bytes of the pixels (the bits beyond the width clear).
base::Read<imaging::Graphic> ReadArtPicture(std::string_view bytes);
// A picture as the menu program writes it: the 8-byte header and each row `line_repeat` times
// (the menu program writes 2), inverted and padded with byte 255 to an even length. The width
// is the graphic's VisibleWidth (at most 65,535) and each line holds just the bytes that width
// needs, so that a shape whose width in pixels and in bytes disagree still makes a picture
// that readers take.
// REQUIRES: line_repeat >= 1; the height times line_repeat fits 16 bits.
std::string WriteArtPicture(const imaging::Graphic& graphic, int line_repeat);

// The row of First Publisher pictures (format.h).
extern const Format kArtFormat;

}  // namespace meldix::formats
