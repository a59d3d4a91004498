#pragma once
// The Print Shop GS colour graphic: one 88 x 52 graphic of eight colours a file, as three
// planes each laid out as the Apple II Print Shop bitmap (apple2_graphic.h). Pure code on
// bytes. Depends on graphic.h, colour.h, pictures.h and prodos_type.h.
//
//   offset  size  field
//   0       572   yellow plane: 52 rows of 11 bytes, the most significant bit leftmost
//   572     572   magenta plane, the same layout
//   1144    572   cyan plane, the same layout
//
// A pixel's colour is its three bits (yellow, magenta, cyan) as an index of
// kPrintShopGsPalette: 000 white, 001 blue, 010 red, 011 purple, 100 yellow, 101 green,
// 110 orange, 111 black. ProDOS type $F8, auxiliary $C323. Every 1,716 bytes are a picture:
// nothing in them can be checked.

#include <cstddef>
#include <string>
#include <string_view>

#include "formats/format.h"
#include "formats/prodos_type.h"
#include "imaging/graphic.h"

namespace meldix::formats {

inline constexpr std::size_t kPrintShopGsPlaneBytes = 572;
inline constexpr std::size_t kPrintShopGsBytes = 3 * kPrintShopGsPlaneBytes;  // 1,716
inline constexpr ProdosType kPrintShopGsColourType{kPrintShopGsType, 0xC323};

// How sure it is that a file of `bytes` called `file_name` is a colour graphic, 0-100: 100 at
// 1,716 bytes with the suffix $F8/$C323; 50 for that suffix at another size (the reader says
// what is wrong); 0 for any other suffix; 20 at 1,716 bytes with no suffix (a Print Shop data
// file of three records is 1,716 bytes too, and its pair claims it).
int IdentifyPrintShopGs(std::string_view bytes, std::string_view file_name);

// The colour graphic: 88 x 52, a palette index a pixel over kPrintShopGsPalette, its rows the
// ink at the default threshold (colour.h), an empty name. Refused when the file is not 1,716
// bytes ("the file holds 1,715 bytes; a Print Shop GS colour graphic holds 1,716: three
// planes of 572").
base::Read<imaging::Graphic> ReadPrintShopGs(std::string_view bytes);
// True when the graphic is 88 x 52: a monochrome one with 11 bytes a row, or a colour one.
bool FitsPrintShopGs(const imaging::Graphic& graphic);
// The 1,716 bytes. A monochrome graphic is black ink on white; a colour one over another
// palette takes, for each of its colours, the nearest of the eight.
// REQUIRES: FitsPrintShopGs(graphic).
std::string WritePrintShopGs(const imaging::Graphic& graphic);

// The row of Print Shop GS colour graphics (format.h).
extern const Format kPrintShopGsFormat;

}  // namespace meldix::formats
