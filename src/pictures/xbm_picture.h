#pragma once
// X11 bitmaps (XBM) on bytes in memory. Pure code: no I/O. Depends on formats/format.h and
// imaging/.

#include <string>
#include <string_view>

#include "base/problem.h"
#include "formats/format.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"

namespace meldix::pictures {

// X11 bitmaps (XBM, X11's C text form; xbm_picture.cc has the layout); 1 = black, the least
// significant bit of a byte leftmost. The graphic's name is empty. Pictures of more than
// 16,777,216 pixels, or more than 65,535 on a side, are refused, as are X10 bitmaps.
base::Read<imaging::Graphic> ReadXbm(std::string_view bytes);
// True when `bytes` begin as an X11 bitmap does (a "#define ..._width").
bool LooksLikeXbm(std::string_view bytes);
// The graphic's VisibleWidth wide, each row `row_repeat` times, its arrays named after `title`
// (letters, digits and '_'; "meldix" when that leaves nothing).
// REQUIRES: row_repeat >= 1.
std::string WriteXbm(const imaging::Graphic& graphic, int row_repeat, std::string_view title);

// The row of XBM pictures (formats/format.h).
extern const formats::Format kXbmFormat;

}  // namespace meldix::pictures
