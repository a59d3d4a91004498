#pragma once
// The Apple II Print Shop graphic: one 88 x 52 graphic a file, the same bitmap as a Print Shop
// library record. Also Print Shop GS "single-colour" art, which keeps the same picture. Pure
// code on bytes. Depends on graphic.h, pictures.h and prodos_type.h.
//
//   offset  size  field
//   0       572   52 rows of 11 bytes, top first; the most significant bit of a byte is its
//                 leftmost pixel; 1 = black ink, 0 = white paper
//
// Sizes met, every one read:
//   572   the bitmap alone (every file this program writes)
//   576   the bitmap and 4 bytes of no meaning after it; or a DOS 3.3 B file kept whole: 4 bytes
//         of its own first (load address, then length 572, each 16-bit little-endian), then
//         the bitmap. The length word at bytes 2-3 tells them apart.
//   640   Print Shop GS single-colour art: the bitmap, then 68 zero bytes
//
// Nothing in the bytes marks the format: it is told by size, and by the file's ProDOS type
// where the name keeps it (BIN $06 with auxiliary type $4800, $5800, $6800 or $7800; $F8 with
// auxiliary $C313). Printed, each pixel was 2 wide and 3 tall (176 x 156).

#include <cstddef>
#include <string>
#include <string_view>

#include "formats/format.h"
#include "formats/prodos_type.h"
#include "imaging/graphic.h"

namespace meldix::formats {

inline constexpr std::size_t kApple2GraphicBytes = 572;
inline constexpr std::size_t kApple2PaddedGraphicBytes = 576;
inline constexpr std::size_t kDos33PrefixBytes = 4;
inline constexpr std::size_t kGsSingleColourGraphicBytes = 640;
// The type written: BIN loading at $5800.
inline constexpr ProdosType kApple2GraphicType{kProdosBinType, 0x5800};
inline constexpr ProdosType kGsSingleColourType{kPrintShopGsType, 0xC313};

// True for the types that hold one of these graphics: BIN with auxiliary type $4800, $5800,
// $6800 or $7800, and $F8/$C313.
bool IsApple2GraphicType(ProdosType type);

// How sure it is that a file of `bytes` called `file_name` is one of these graphics, 0-100:
// 100 when its size is one read and its name's type suffix is one of these types; 50 for such
// a suffix on a file of another size (so that the reader says what is wrong); 0 for any other
// suffix; with no suffix, by size alone: 40 for 640 ending in zeros, 30 for 576, 10 for 572
// (lowest of all: a one-record Print Shop data file is 572 bytes too, and its pair claims it).
int IdentifyApple2Graphic(std::string_view bytes, std::string_view file_name);

// The graphic: 88 x 52, 11 bytes a row, an empty name (Apple2GraphicName gives it). Refused
// with the size it holds when that is none of those read ("the file holds 1,716 bytes; an
// Apple II Print Shop graphic holds 572 (or 576, or 640 ending in zeros)"), and a file of 640
// whose last 68 bytes are not zero with the first that is not.
base::Read<imaging::Graphic> ReadApple2Graphic(std::string_view bytes);
// The 572 bytes of the bitmap. REQUIRES: FitsPrintShop(graphic) (libraries.h).
std::string WriteApple2Graphic(const imaging::Graphic& graphic);

// The graphic's name in its file's name: the name without a directory and type suffix
// ("PS.MR.SUN#065800" -> "PS.MR.SUN").
std::string Apple2GraphicName(std::string_view file_name);

// The row of Apple II Print Shop graphics (format.h).
extern const Format kApple2Format;

}  // namespace meldix::formats
