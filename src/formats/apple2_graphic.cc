// The Apple II Print Shop graphic: reader, writer and names.

#include "formats/apple2_graphic.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/problem.h"
#include "formats/format.h"
#include "formats/library_format.h"
#include "formats/prodos_type.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"

namespace meldix::formats {
namespace {

// The first byte after the bitmap of a 640-byte file that is not zero, or npos.
std::size_t FirstNonZeroPadding(std::string_view bytes) {
  for (std::size_t i = kApple2GraphicBytes; i < bytes.size(); ++i) {
    if (bytes[i] != '\0') return i;
  }
  return std::string_view::npos;
}

bool HasDos33Prefix(std::string_view bytes) {
  return bytes.size() == kDos33PrefixBytes + kApple2GraphicBytes &&
         static_cast<std::uint8_t>(bytes[2]) == (kApple2GraphicBytes & 0xFF) &&
         static_cast<std::uint8_t>(bytes[3]) == (kApple2GraphicBytes >> 8);
}

bool SizeRead(std::string_view bytes) {
  return bytes.size() == kApple2GraphicBytes || bytes.size() == kApple2PaddedGraphicBytes ||
         (bytes.size() == kGsSingleColourGraphicBytes &&
          FirstNonZeroPadding(bytes) == std::string_view::npos);
}

}  // namespace

bool IsApple2GraphicType(ProdosType type) {
  if (type == kGsSingleColourType) return true;
  return type.file_type == kProdosBinType && (type.aux_type == 0x4800 || type.aux_type == 0x5800 ||
                                              type.aux_type == 0x6800 || type.aux_type == 0x7800);
}

// A graphic has no signature: a ProDOS type or a DOS 3.3 prefix (the length 572 and a load
// address a graphic is saved at) says what it is; otherwise only its size speaks for it, a
// 640-byte file's 68 zero bytes a little more than a bare size.
int IdentifyApple2Graphic(std::string_view bytes, std::string_view file_name) {
  const ProdosName split = SplitProdosName(file_name);
  if (split.type) {
    if (!IsApple2GraphicType(*split.type)) return 0;
    return SizeRead(bytes) ? kBySignature : kBySize;
  }
  if (!SizeRead(bytes)) return 0;
  if (HasDos33Prefix(bytes)) {
    const unsigned load_address = static_cast<std::uint8_t>(bytes[0]) |
                                  (static_cast<unsigned>(static_cast<std::uint8_t>(bytes[1])) << 8);
    const bool graphic_address =
        IsApple2GraphicType({kProdosBinType, static_cast<std::uint16_t>(load_address)});
    return graphic_address ? kByStructure + kByNameToo : kByStructure;
  }
  return bytes.size() == kGsSingleColourGraphicBytes ? kBySize + kByNameToo : kBySize;
}

base::Read<imaging::Graphic> ReadApple2Graphic(std::string_view bytes) {
  if (bytes.size() == kGsSingleColourGraphicBytes) {
    const std::size_t first = FirstNonZeroPadding(bytes);
    if (first != std::string_view::npos) {
      return {std::nullopt, "the file holds 640 bytes but they do not end in 68 zero bytes: byte " +
                                base::WithThousands(first) + " is " +
                                std::to_string(static_cast<std::uint8_t>(bytes[first]))};
    }
  } else if (bytes.size() != kApple2GraphicBytes && bytes.size() != kApple2PaddedGraphicBytes) {
    return {std::nullopt, "the file holds " + base::WithThousands(bytes.size()) +
                              " bytes; an Apple II Print Shop graphic holds 572 (or 576, or 640 "
                              "ending in zeros)"};
  }
  const std::size_t start = HasDos33Prefix(bytes) ? kDos33PrefixBytes : 0;
  return {PrintShopGraphic("", std::string(bytes.substr(start, kApple2GraphicBytes))), {}};
}

std::string WriteApple2Graphic(const imaging::Graphic& graphic) { return graphic.rows; }

std::string Apple2GraphicName(std::string_view file_name) {
  return std::string(SplitProdosName(file_name).name);
}

namespace {

// ---- The row: the codec above in the table's shapes. ----

void ReadApple2File(const SourceBytes& source, ReadSink& sink) {
  SendNamedPicture(ReadApple2Graphic(source.first), Apple2GraphicName(source.file_name), sink);
}

// --aspect: the rows doubled into the 52 a graphic holds.
std::string WriteApple2File(const imaging::Graphic& graphic, const WriteOptions& options) {
  return WriteApple2Graphic(imaging::RowsRepeated(graphic, options.row_repeat));
}

// A ProDOS name and the type suffix, so that a disk tool puts it on a disk as BIN at $5800
// ("Mr. Sun" -> "MR.SUN#065800").
OwnFileName Apple2OwnFileName(std::string_view stored_name, int number) {
  return {ProdosFileStem(stored_name, number), ProdosSuffix(kApple2GraphicType),
          kMostProdosNameBytes, kProdosCopySeparator};
}

constexpr std::array<std::string_view, 1> kApple2Aliases{"apple2-graphic"};
constexpr Reader kApple2Reader{.identify = IdentifyApple2Graphic, .read = ReadApple2File};
constexpr Writer kApple2Writer{.picture = WriteApple2File, .layout_fits = HasWholeRows};

}  // namespace

constexpr Format kApple2Format{
    .key = "apple2",
    .aliases = kApple2Aliases,
    .title = "Apple II Print Shop",
    .limits = {.fixed_width = kPrintShopWidthPixels,
               .fixed_height = static_cast<int>(kPrintShopRows),
               .stated = "an Apple II Print Shop graphic (88 x 52)"},
    .naming = {.file_name = Apple2OwnFileName, .graphic_name_of_file = Apple2GraphicName},
    .reader = &kApple2Reader,
    .writer = &kApple2Writer,
    .printed = {.wide = 2, .tall = 3},
};

}  // namespace meldix::formats
