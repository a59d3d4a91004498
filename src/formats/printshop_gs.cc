// The Print Shop GS colour graphic: reader, writer and names.

#include "formats/printshop_gs.h"

#include <array>
#include <cstddef>
#include <cstdint>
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
  graphic.palette = imaging::kPrintShopGsPalette;
  graphic.colours.assign(static_cast<std::size_t>(kWidth * kHeight), 0);
  for (std::size_t plane = 0; plane < kPlaneBits.size(); ++plane) {
    const std::string_view bits = bytes.substr(plane * kPrintShopGsPlaneBytes);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if ((static_cast<std::uint8_t>(bits[BitByte(x, y)]) & BitMask(x)) != 0) {
          graphic.colours[static_cast<std::size_t>(y * kWidth + x)] |= kPlaneBits[plane];
        }
      }
    }
  }
  imaging::SetInkFromColours(graphic);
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
