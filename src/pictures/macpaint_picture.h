#pragma once
// MacPaint pictures (.mac, .pntg, and files without an extension that carry a MacBinary
// header): 576 x 720 monochrome, read and written. macpaint_picture.cc has the byte tables.
// Pure code on bytes in memory. Depends on base/problem.h and imaging/graphic.h.

#include <string>
#include <string_view>

#include "base/problem.h"
#include "formats/format.h"
#include "imaging/graphic.h"

namespace meldix::pictures {

// Every MacPaint picture is this size, whatever it shows.
inline constexpr int kMacPaintWidth = 576;
inline constexpr int kMacPaintHeight = 720;

// How sure it is that `bytes`, from a file called `file_name`, are a MacPaint picture
// (formats/format.h): kBySignature for a MacBinary header of file type PNTG. For a picture (in
// a MacBinary header of another type, or none) whose runs fill its 720 rows: a little less
// with the extension .mac or .pntg, a guess without an extension, a last guess (below
// kByExtension) with another one. kByExtension for the extension alone; 0 otherwise.
int IdentifyMacPaint(std::string_view bytes, std::string_view file_name);

// The 576 x 720 graphic, its name the MacBinary header's file name when there is one (Mac Roman
// made code page 437, characters it lacks dropped, at most 16 bytes), else empty. Refused: a
// file that ends before the last row, and a run that goes past it.
base::Read<imaging::Graphic> ReadMacPaint(std::string_view bytes);

// A MacPaint picture of `graphic`, each row `row_repeat` times, at the top left of white paper;
// what lies beyond 576 x 720 is cut (the format table's fit test keeps such graphics away).
// Each row is packed on its own, as MacPaint packs them. With `macbinary` the picture is
// wrapped in a MacBinary II header (type PNTG, creator MPNT, dates 0) named `name`: a graphic's
// name (code page 437) made Mac Roman, blanks and zero bytes at its end dropped, characters Mac
// Roman lacks dropped, ':' made '-' (the Mac's folder separator), at most 31 characters, and
// "untitled" when nothing is left.
// REQUIRES: row_repeat >= 1.
std::string WriteMacPaint(const imaging::Graphic& graphic, int row_repeat, bool macbinary,
                          std::string_view name);

// The row of MacPaint pictures (formats/format.h).
extern const formats::Format kMacPaintFormat;

}  // namespace meldix::pictures
