#pragma once
// PBM pictures (netpbm's bitmaps) on bytes in memory. Pure code: no I/O. Depends on
// formats/format.h and imaging/.

#include <string>
#include <string_view>

#include "base/problem.h"
#include "formats/format.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"

namespace meldix::pictures {

// PBM, plain (P1) and raw (P4), with comments; 1 = black. The graphic's name is empty; its
// rows hold the bytes of the pixels (the bits beyond the width clear). Bytes after the raster
// are ignored (a file may hold more pictures). Pictures of more than 16,777,216 pixels, or
// more than 65,535 on a side, are refused.
base::Read<imaging::Graphic> ReadPbm(std::string_view bytes);
// P4 ("P4\n", width, a blank, height, "\n", the rows), the graphic's VisibleWidth wide, each
// row `row_repeat` times, the bits beyond the width clear.
// REQUIRES: row_repeat >= 1.
std::string WritePbm(const imaging::Graphic& graphic, int row_repeat);

// The row of PBM pictures (formats/format.h).
extern const formats::Format kPbmFormat;

}  // namespace meldix::pictures
