#pragma once
// Microsoft Paint pictures (.msp) of Windows 1 and 2: monochrome, any size to 65,535 x 65,535,
// version 1 read and version 2 read and written. msp_picture.cc has the byte table. Pure code
// on bytes in memory. Depends on base/problem.h and imaging/graphic.h.

#include <string>
#include <string_view>

#include "base/problem.h"
#include "formats/format.h"
#include "imaging/graphic.h"

namespace meldix::pictures {

// The largest width and height the header's words hold.
inline constexpr int kMostMspSide = 65535;

// How sure it is that `bytes` are a Microsoft Paint picture (formats/format.h): kBySignature
// for "DanM" or "LinS" with a sound checksum, half of it for either without one, kByExtension
// for the extension .msp alone, 0 otherwise.
int IdentifyMsp(std::string_view bytes, std::string_view file_name);

// The graphic (its name empty), or the problem: a header cut short, damaged (its checksum) or
// of no size, a picture beyond kMostPicturePixels (refused before anything is decoded), rows
// cut short by the file's end, and in version 2 a row whose runs do not give its bytes
// exactly. Bytes after the last row are ignored.
base::Read<imaging::Graphic> ReadMsp(std::string_view bytes);

// Version 2: the graphic's VisibleWidth wide, each row `row_repeat` times, cut at
// kMostMspSide (the format table's fit test keeps larger graphics away).
// REQUIRES: row_repeat >= 1.
std::string WriteMsp(const imaging::Graphic& graphic, int row_repeat);

// The row of Microsoft Paint pictures (formats/format.h).
extern const formats::Format kMspFormat;

}  // namespace meldix::pictures
