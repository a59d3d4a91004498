#pragma once
// PNG pictures on bytes in memory, read by libpng (whole, scaled while read, or in colour) and
// written around libdeflate; the mark a contact sheet carries. Pure code: no I/O (libpng
// works on the bytes given). Depends on formats/format.h and imaging/.

#include <optional>
#include <string>
#include <string_view>

#include "base/problem.h"
#include "formats/format.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"

namespace meldix::pictures {

// PNG of every colour type, bit depth and interlace (16-bit samples taken as sRGB-encoded unless
// the file says otherwise), made grey and 8-bit by libpng (colour weighted as luma is), then
// alpha blended onto white in the sRGB encoding, as image viewers blend it; `title` is the
// text of the first tEXt, zTXt or iTXt chunk with keyword "Title" whose CRC is sound (its
// bytes as stored, up to a zero byte: UTF-8 in iTXt, Latin-1 or UTF-8 in the others), cut to
// the 16 characters a graphic's name holds (code points when it is UTF-8, else bytes).
// Pictures of more than 16,777,216 pixels, or more than 1,048,576 pixels wide, are refused.
// `origin` is where an oFFs chunk in pixels places the picture on its page.
// A picture of red, green and blue (a palette's included) that carries colour, in no more than
// 256 colours (imaging::ColourCollector), comes as `colour`, a colour graphic of its own
// palette at its own size (whatever the scaled reading's box), beside its grey `raster`.
struct PngImage {
  imaging::GreyRaster raster;
  std::optional<imaging::Graphic> colour;
  std::optional<std::string> title;
  std::optional<imaging::PagePlace> origin;
};
base::Read<PngImage> ReadPng(std::string_view bytes);
// The same picture scaled to fit a box of `box_width` x `box_height` while libpng decodes it,
// row by row (each pass of an interlaced one as it comes): the raster is what ScaleToFit makes
// of ReadPng's, and the memory taken is the box's and a row's whatever the picture's size.
// Pictures of more than 268,435,456 pixels (a few seconds' decoding), or more than
// 1,048,576 pixels wide, are refused.
// With `larger_only`, only a picture that does not fit the box is scaled (RasterBuilder).
// REQUIRES: box_width > 0, box_height > 0, unless `larger_only`.
base::Read<PngImage> ReadPngScaled(std::string_view bytes, int box_width, int box_height,
                                   bool larger_only = false);
// The same picture in colour, for a colour target: red, green and blue 8-bit each, alpha
// blended onto white as ReadPng blends it; the title as ReadPng finds it. Pictures of more
// than 16,777,216 pixels, or more than 1,048,576 pixels wide, are refused.
struct PngRgbImage {
  imaging::RgbRaster raster;
  std::optional<std::string> title;
  std::optional<imaging::PagePlace> origin;
};
base::Read<PngRgbImage> ReadPngRgb(std::string_view bytes);
// The same picture scaled as ReadPngScaled scales it, each of red, green and blue: a picture of
// any size within ReadPngScaled's limits in the memory of the box.
base::Read<PngRgbImage> ReadPngRgbScaled(std::string_view bytes, int box_width, int box_height,
                                         bool larger_only = false);
// A colour graphic (Graphic::IsColour) is written as an 8-bit palette PNG of its palette,
// width_pixels wide, each row `row_repeat` times, with the title as below. Any other graphic:
// a 1-bit greyscale PNG (0 = black ink, no row filter), the graphic's VisibleWidth wide, each row
// `row_repeat` times, with `title` (UTF-8, or Latin-1 where it is not UTF-8; up to its first zero
// byte; empty writes no chunk) under the keyword "Title": in a tEXt chunk, as Latin-1, when
// every character is Latin-1, else in an iTXt chunk as UTF-8 (uncompressed, no language). The
// same graphic gives the same bytes on every thread. A graphic with an origin gets an oFFs chunk
// in pixels (its y counted in rows as written). Empty when the picture would have no
// pixels (a width or height of 0), which PNG cannot hold, more than 1,000,000 pixels on a side
// (which libpng's readers, and so most programs, refuse to open), or more bytes than one chunk
// holds.
// REQUIRES: row_repeat >= 1.
std::string WritePng(const imaging::Graphic& graphic, int row_repeat, std::string_view title);

// A contact sheet marks itself, so that a later run over the same folder does not take it for
// a graphic: a tEXt chunk "Software" = kSheetMark, right after the header. MarkedAsSheet puts
// it into a PNG (any PNG writer's: the chunk is inserted, the rest kept byte for byte);
// IsMarkedSheet looks for it among the chunks before the image data. A PNG too short to hold a
// header is returned as it is.
inline constexpr std::string_view kSheetMark = "MELDIX contact sheet";
std::string MarkedAsSheet(std::string png);
bool IsMarkedSheet(std::string_view bytes);

// The row of PNG pictures (formats/format.h).
extern const formats::Format kPngFormat;

}  // namespace meldix::pictures
