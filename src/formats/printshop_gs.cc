// The Print Shop GS colour graphic: reader, writer and names.

#include "formats/printshop_gs.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/problem.h"
#include "formats/apple2_graphic.h"
#include "formats/format.h"
#include "formats/library_format.h"
#include "formats/prodos_type.h"
#include "imaging/colour.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"

namespace meldix::formats {
namespace {

constexpr int kWidth = kPrintShopWidthPixels;
constexpr int kHeight = static_cast<int>(kPrintShopRows);
// The planes in file order and the bit of the palette index each gives.
constexpr std::array<std::uint8_t, 3> kPlaneBits{4, 2, 1};
static_assert(kPrintShopRowBytes * 8 == kWidth, "a row is whole bytes of pixels");

// A plane's byte as its eight pixels' bits, each in a byte of its own, the leftmost pixel's
// first in memory: a byte of each plane so spread, shifted to its bit and added, gives eight
// pixels' palette indices at once.
constexpr std::array<std::uint64_t, 256> SpreadBits() {
  std::array<std::uint64_t, 256> spread{};
  for (unsigned value = 0; value < 256; ++value) {
    for (unsigned pixel = 0; pixel < 8; ++pixel) {
      const unsigned byte = std::endian::native == std::endian::little ? pixel : 7 - pixel;
      spread[value] |= std::uint64_t{(value >> (7 - pixel)) & 1U} << (8 * byte);
    }
  }
  return spread;
}
constexpr std::array<std::uint64_t, 256> kSpreadBits = SpreadBits();

// Eight 0x00 or 0xFF masks, one a palette index: 0xFF for the indices whose colours are ink as
// SetInkFromColours makes it (every colour but white).
std::array<std::uint8_t, 8> InkMasks() {
  static_assert(imaging::kPrintShopGsPalette.size() == 8, "three planes give eight indices");
  std::array<std::uint8_t, 8> masks{};
  for (std::size_t index = 0; index < masks.size(); ++index) {
    if (imaging::Luminance(imaging::kPrintShopGsPalette[index]) < imaging::kWhiteLuminance) {
      masks[index] = 0xFF;
    }
  }
  return masks;
}

// The ink of eight pixels from a byte of each plane (the planes give the index bits 4, 2, 1):
// the masks of their indices chosen a plane at a time, each bit a multiplexer, no branch.
std::uint8_t InkOfPlanes(std::array<std::uint8_t, 3> planes,
                         const std::array<std::uint8_t, 8>& masks) {
  const unsigned four = planes[0];
  const unsigned two = planes[1];
  const unsigned one = planes[2];
  const auto choose = [](unsigned bits, unsigned set, unsigned clear) {
    return (bits & set) | (~bits & clear);
  };
  const unsigned low =
      choose(two, choose(one, masks[3], masks[2]), choose(one, masks[1], masks[0]));
  const unsigned high =
      choose(two, choose(one, masks[7], masks[6]), choose(one, masks[5], masks[4]));
  return static_cast<std::uint8_t>(choose(four, high, low));
}

std::size_t BitByte(int x, int y) {
  return static_cast<std::size_t>(y) * kPrintShopRowBytes + static_cast<std::size_t>(x) / 8;
}
std::uint8_t BitMask(int x) { return static_cast<std::uint8_t>(0x80U >> (x % 8)); }

}  // namespace

int IdentifyPrintShopGs(std::string_view bytes, std::string_view file_name) {
  const ProdosName split = SplitProdosName(file_name);
  const bool size = bytes.size() == kPrintShopGsBytes;
  if (split.type) {
    if (*split.type != kPrintShopGsColourType) return 0;
    return size ? kBySignature : kBySize;
  }
  return size ? kBySize : 0;  // three planes of any bits: nothing in them to check
}

base::Read<imaging::Graphic> ReadPrintShopGs(std::string_view bytes) {
  if (bytes.size() != kPrintShopGsBytes) {
    return {std::nullopt, "the file holds " + base::WithThousands(bytes.size()) +
                              " bytes; a Print Shop GS colour graphic holds 1,716: three "
                              "planes of 572"};
  }
  imaging::Graphic graphic;
  graphic.width_pixels = kWidth;
  graphic.height_rows = kHeight;
  graphic.palette = {imaging::kPrintShopGsPalette.begin(), imaging::kPrintShopGsPalette.end()};
  graphic.colours.resize(static_cast<std::size_t>(kWidth * kHeight));
  graphic.row_bytes = kPrintShopRowBytes;
  graphic.rows.resize(kPrintShopRecordBytes);
  static const std::array<std::uint8_t, 8> kInkMasks = InkMasks();
  // A row is 11 whole bytes of 8 pixels, so byte i of a plane holds pixels 8i to 8i + 7.
  for (std::size_t i = 0; i < kPrintShopGsPlaneBytes; ++i) {
    std::array<std::uint8_t, 3> planes{};
    std::uint64_t indices = 0;
    for (std::size_t plane = 0; plane < planes.size(); ++plane) {
      planes[plane] = static_cast<std::uint8_t>(bytes[plane * kPrintShopGsPlaneBytes + i]);
      indices += kSpreadBits[planes[plane]] * kPlaneBits[plane];
    }
    std::memcpy(&graphic.colours[8 * i], &indices, sizeof indices);
    graphic.rows[i] = static_cast<char>(InkOfPlanes(planes, kInkMasks));
  }
  return {std::move(graphic), {}};
}

bool FitsPrintShopGs(const imaging::Graphic& graphic) {
  if (graphic.width_pixels != kWidth || graphic.height_rows != kHeight) return false;
  if (graphic.IsColour()) {
    return graphic.colours.size() == static_cast<std::size_t>(kWidth * kHeight) &&
           !graphic.palette.empty();
  }
  return graphic.row_bytes == kPrintShopRowBytes && graphic.rows.size() == kPrintShopRecordBytes;
}

std::string WritePrintShopGs(const imaging::Graphic& graphic) {
  if (!graphic.IsColour()) return graphic.rows + graphic.rows + graphic.rows;
  std::array<std::uint8_t, 256> index{};
  for (std::size_t i = 0; i < graphic.palette.size() && i < index.size(); ++i) {
    index[i] = imaging::NearestColour(imaging::kPrintShopGsPalette, graphic.palette[i]);
  }
  std::string bytes(kPrintShopGsBytes, '\0');
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint8_t colour = index[graphic.ColourIndex(x, y)];
      for (std::size_t plane = 0; plane < kPlaneBits.size(); ++plane) {
        if ((colour & kPlaneBits[plane]) == 0) continue;
        char& byte = bytes[plane * kPrintShopGsPlaneBytes + BitByte(x, y)];
        byte = static_cast<char>(static_cast<std::uint8_t>(byte) | BitMask(x));
      }
    }
  }
  return bytes;
}

namespace {

// ---- The row: the codec above in the table's shapes. ----

void ReadPrintShopGsFile(const SourceBytes& source, ReadSink& sink) {
  SendNamedPicture(ReadPrintShopGs(source.first), Apple2GraphicName(source.file_name), sink);
}

// --aspect: the rows (and their colours) doubled into the 52 a graphic holds.
std::string WritePrintShopGsFile(const imaging::Graphic& graphic, const WriteOptions& options) {
  return WritePrintShopGs(imaging::RowsRepeated(graphic, options.row_repeat));
}

// A colour graphic needs its colours and their palette; a monochrome one whole rows.
bool PrintShopGsLayoutFits(const imaging::Graphic& graphic) {
  if (!graphic.IsColour()) return HasWholeRows(graphic);
  return graphic.colours.size() == static_cast<std::size_t>(graphic.width_pixels) *
                                       static_cast<std::size_t>(graphic.height_rows) &&
         !graphic.palette.empty();
}

// A ProDOS name and the colour type suffix ("Balloons" -> "BALLOONS#f8c323").
OwnFileName PrintShopGsOwnFileName(std::string_view stored_name, int number) {
  return {ProdosFileStem(stored_name, number), ProdosSuffix(kPrintShopGsColourType),
          kMostProdosNameBytes, kProdosCopySeparator};
}

constexpr std::array<std::string_view, 1> kPrintShopGsAliases{"gs"};
constexpr Reader kPrintShopGsReader{.identify = IdentifyPrintShopGs, .read = ReadPrintShopGsFile};
constexpr Writer kPrintShopGsWriter{.picture = WritePrintShopGsFile,
                                    .layout_fits = PrintShopGsLayoutFits,
                                    .palette = imaging::kPrintShopGsPalette};

}  // namespace

constexpr Format kPrintShopGsFormat{
    .key = "printshop-gs",
    .aliases = kPrintShopGsAliases,
    .title = "Print Shop GS",
    .colour = Colour::kColour,
    .limits = {.fixed_width = kPrintShopWidthPixels,
               .fixed_height = static_cast<int>(kPrintShopRows),
               .stated = "a Print Shop GS graphic (88 x 52)"},
    .naming = {.file_name = PrintShopGsOwnFileName, .graphic_name_of_file = Apple2GraphicName},
    .reader = &kPrintShopGsReader,
    .writer = &kPrintShopGsWriter,
};

}  // namespace meldix::formats
