#pragma once
// The single-picture formats on bytes in memory: First Publisher (.ART), PNG and PBM. Readers
// give a greyscale raster (PNG) or a graphic (ART, PBM) or say what is wrong; writers take a
// graphic. Pure code: no I/O (libpng works on the bytes given). Depends on graphic.h,
// colour.h and raster.h.

#include <optional>
#include <string>
#include <string_view>

#include "formats/colour.h"
#include "formats/graphic.h"
#include "formats/raster.h"

namespace meldix::formats {

// A picture read, or the reason it could not be: `problem` is worded to follow the file's name
// and a colon ("the header says 88 x 52 but the file holds 1,024 bytes").
template <typename Image>
struct Read {
  std::optional<Image> image;
  std::string problem;
};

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
Read<ArtSize> ReadArtSize(std::string_view bytes);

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
Read<Graphic> ReadArtPicture(std::string_view bytes);
// A picture as the menu program writes it: the 8-byte header and each row `line_repeat` times
// (the menu program writes 2), inverted and padded with byte 255 to an even length. The width
// is the graphic's VisibleWidth (at most 65,535) and each line holds just the bytes that width
// needs, so that a shape whose width in pixels and in bytes disagree still makes a picture
// that readers take.
// REQUIRES: line_repeat >= 1; the height times line_repeat fits 16 bits.
std::string WriteArtPicture(const Graphic& graphic, int line_repeat);

// PNG of every colour type, bit depth and interlace (16-bit samples taken as sRGB-encoded unless
// the file says otherwise), made grey and 8-bit by libpng (colour weighted as luma is), then
// alpha blended onto white in the sRGB encoding, as image viewers blend it; `title` is the
// text of the first tEXt, zTXt or iTXt chunk with keyword "Title" whose CRC is sound (its
// bytes as stored, up to a zero byte: UTF-8 in iTXt, Latin-1 or UTF-8 in the others), cut to
// the 16 characters a graphic's name holds (code points when it is UTF-8, else bytes).
// Pictures of more than 16,777,216 pixels, or more than 1,048,576 pixels wide, are refused.
struct PngImage {
  GreyRaster raster;
  std::optional<std::string> title;
};
Read<PngImage> ReadPng(std::string_view bytes);
// The same picture scaled to fit a box of `box_width` x `box_height` while libpng decodes it,
// row by row (each pass of an interlaced one as it comes): the raster is what ScaleToFit makes
// of ReadPng's, and the memory taken is the box's and a row's whatever the picture's size.
// Pictures of more than 268,435,456 pixels (a few seconds' decoding), or more than
// 1,048,576 pixels wide, are refused.
// With `larger_only`, only a picture that does not fit the box is scaled (RasterBuilder).
// REQUIRES: box_width > 0, box_height > 0, unless `larger_only`.
Read<PngImage> ReadPngScaled(std::string_view bytes, int box_width, int box_height,
                             bool larger_only = false);
// The same picture in colour, for a colour target: red, green and blue 8-bit each, alpha
// blended onto white as ReadPng blends it; the title as ReadPng finds it. Pictures of more
// than 16,777,216 pixels, or more than 1,048,576 pixels wide, are refused.
struct PngRgbImage {
  RgbRaster raster;
  std::optional<std::string> title;
};
Read<PngRgbImage> ReadPngRgb(std::string_view bytes);
// The same picture scaled as ReadPngScaled scales it, each of red, green and blue: a picture of
// any size within ReadPngScaled's limits in the memory of the box.
Read<PngRgbImage> ReadPngRgbScaled(std::string_view bytes, int box_width, int box_height,
                                   bool larger_only = false);
// A colour graphic (Graphic::IsColour) is written as an 8-bit palette PNG of its palette,
// width_pixels wide, each row `row_repeat` times, with the title as below. Any other graphic:
// a 1-bit greyscale PNG (0 = black ink, no row filter), the graphic's VisibleWidth wide, each row
// `row_repeat` times, with `title` (UTF-8, or Latin-1 where it is not UTF-8; up to its first zero
// byte; empty writes no chunk) under the keyword "Title": in a tEXt chunk, as Latin-1, when
// every character is Latin-1, else in an iTXt chunk as UTF-8 (uncompressed, no language). The
// same graphic gives the same bytes on every thread. Empty when the picture would have no
// pixels (a width or height of 0), which PNG cannot hold, more than 1,000,000 pixels on a side
// (which libpng's readers, and so most programs, refuse to open), or more bytes than one chunk
// holds.
// REQUIRES: row_repeat >= 1.
std::string WritePng(const Graphic& graphic, int row_repeat, std::string_view title);

// A contact sheet marks itself, so that a later run over the same folder does not take it for
// a graphic: a tEXt chunk "Software" = kSheetMark, right after the header. MarkedAsSheet puts
// it into a PNG (any PNG writer's: the chunk is inserted, the rest kept byte for byte);
// IsMarkedSheet looks for it among the chunks before the image data. A PNG too short to hold a
// header is returned as it is.
inline constexpr std::string_view kSheetMark = "MELDIX contact sheet";
std::string MarkedAsSheet(std::string png);
bool IsMarkedSheet(std::string_view bytes);

// PBM, plain (P1) and raw (P4), with comments; 1 = black. The graphic's name is empty; its
// rows hold the bytes of the pixels (the bits beyond the width clear). Bytes after the raster
// are ignored (a file may hold more pictures). Pictures of more than 16,777,216 pixels, or
// more than 65,535 on a side, are refused.
Read<Graphic> ReadPbm(std::string_view bytes);
// P4 ("P4\n", width, a blank, height, "\n", the rows), the graphic's VisibleWidth wide, each
// row `row_repeat` times, the bits beyond the width clear.
// REQUIRES: row_repeat >= 1.
std::string WritePbm(const Graphic& graphic, int row_repeat);

// X11 bitmaps (XBM, X11's C text form; xbm_picture.cc has the layout); 1 = black, the least
// significant bit of a byte leftmost. The graphic's name is empty. Pictures of more than
// 16,777,216 pixels, or more than 65,535 on a side, are refused, as are X10 bitmaps.
Read<Graphic> ReadXbm(std::string_view bytes);
// True when `bytes` begin as an X11 bitmap does (a "#define ..._width").
bool LooksLikeXbm(std::string_view bytes);
// The graphic's VisibleWidth wide, each row `row_repeat` times, its arrays named after `title`
// (letters, digits and '_'; "meldix" when that leaves nothing).
// REQUIRES: row_repeat >= 1.
std::string WriteXbm(const Graphic& graphic, int row_repeat, std::string_view title);

}  // namespace meldix::formats
