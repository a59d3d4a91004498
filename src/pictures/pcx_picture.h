#pragma once
// PCX pictures (.pcx), ZSoft's PC Paintbrush format that most PC clip-art disks of the late
// 1980s also carried: monochrome ones read as graphics and written; those of 4 to 256 colours
// (and true colour) read as grey for the ink rules, or as colour for a colour target. Pure code
// on bytes in memory; no I/O. Depends on base/problem.h (Read), imaging/graphic.h,
// imaging/colour.h and imaging/raster.h.

#include <optional>
#include <string>
#include <string_view>

#include "base/problem.h"
#include "formats/format.h"
#include "imaging/colour.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"

namespace meldix::pictures {

// The most pixels a side that a PCX window's 16-bit words hold, as written.
inline constexpr int kPcxLargestSide = 65535;

// What a PCX header declares, read without decoding a row.
struct PcxHeader {
  int version = 0;
  bool run_length = true;  // encoding 1; 0 (rows as they stand) is read too
  int bits_per_pixel = 0;  // a plane's
  int planes = 0;
  int width_pixels = 0;  // of the window
  int height_rows = 0;
  int bytes_per_line = 0;  // a plane's
  int horizontal_dpi = 0;
  int vertical_dpi = 0;
  // 1 bit and 1 plane: ink and paper (ReadPcx gives it exactly).
  bool Monochrome() const { return bits_per_pixel == 1 && planes == 1; }
};

// A confidence from 0 to 100 (as the format table's Identify takes it) that `bytes` are a PCX
// picture: its first byte 0A and header fields that agree with each other (a kind read below,
// a window, enough bytes a line), more with the extension ".pcx"; the extension alone, 10.
int IdentifyPcx(std::string_view bytes, std::string_view file_name);

// The header of `bytes`, or its problem: cut short, not a PCX (first byte), an encoding other
// than 0 or 1, a window that makes no picture, a kind not read (1 to 4 planes of 1 bit; 1 plane
// of 2, 4 or 8 bits; 3 planes of 8 bits), or fewer bytes a line than the width needs. Sizes are
// given as declared (the readers refuse those beyond kMostPicturePixels).
base::Read<PcxHeader> ReadPcxHeader(std::string_view bytes);

// Every reader below decodes the rows as one stream of runs (a run may go on into the next
// row, as some writers let it; what a run holds past the last row is dropped), and refuses what
// ReadPcxHeader refuses, a size beyond kMostPicturePixels (before anything is decoded), a file
// that ends before the last row, and a picture of 256 colours without its palette (byte 0C and
// 768 bytes of colours at the file's end, or right after the rows). The colours of 16 or fewer
// come from the header's palette, or, when that is all zero, the PC's defaults: black and white
// for 2 colours, the EGA's 16 for more.

// A monochrome picture as a graphic: ink is whichever of the palette's two colours is the
// darker (0 when they are alike; an unset palette makes 1 white, as PC Paintbrush has it). A
// picture of more colours comes as its ReadPcxGrey luminance thresholded at kDefaultThreshold.
// The graphic's name is empty; the bits beyond the width clear.
base::Read<imaging::Graphic> ReadPcx(std::string_view bytes);

// The luminance of every pixel (Luma of its colour), whole or scaled into a box while it is
// decoded, as RasterBuilder takes a box (`box_width` x `box_height` 0 x 0: whole).
base::Read<imaging::GreyRaster> ReadPcxGrey(std::string_view bytes, int box_width = 0,
                                            int box_height = 0, bool larger_only = false);

// The colour of every pixel.
base::Read<imaging::RgbRaster> ReadPcxRgb(std::string_view bytes);
// ReadPcxGrey's raster, and the colours of a picture of more than one bit a pixel that carries
// colour (imaging::ColourCollector: at its own size, whatever the box).
struct PcxImage {
  imaging::GreyRaster raster;
  std::optional<imaging::Graphic> colour;
};
base::Read<PcxImage> ReadPcxImage(std::string_view bytes, int box_width = 0, int box_height = 0,
                                  bool larger_only = false);

// Version 3, encoding 1, 1 bit and 1 plane, 72 dots an inch, the graphic's VisibleWidth wide,
// each row written `row_repeat` times. Bit 1 is paper, as every reader takes a monochrome
// PCX that carries no palette (version 3 says it carries none), and the palette written says
// the same: black, then white. Lines padded to an even length with paper; runs of up to 63
// bytes, never across a line's end.
// REQUIRES: row_repeat >= 1; the width and the rows written between 1 and kPcxLargestSide.
std::string WritePcx(const imaging::Graphic& graphic, int row_repeat);

// The row of PCX pictures (formats/format.h).
extern const formats::Format kPcxFormat;

}  // namespace meldix::pictures
