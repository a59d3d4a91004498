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
#include "formats/library_format.h"
#include "formats/prodos_type.h"
#include "imaging/colour.h"
#include "imaging/graphic.h"
#include "pictures/pictures.h"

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
    return size ? 100 : 50;
  }
  return size ? 20 : 0;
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

std::string PrintShopGsFileName(std::string_view name, int number) {
  return ProdosFileStem(name, number) + ProdosSuffix(kPrintShopGsColourType);
}

}  // namespace meldix::formats
