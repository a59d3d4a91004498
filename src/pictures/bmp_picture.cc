// BMP pictures, read into grey, and into colour when they carry it. The layout, all numbers
// little-endian:
//
//   offset  bytes  file header
//        0      2  "BM"
//        2      4  the file's size (not trusted)
//        6      4  reserved
//       10      4  where the pixel data begins
//   info header, at 14, its first 4 bytes its size:
//     12 (OS/2):  width u16, height u16, planes u16, bits a pixel u16; palette of 3-byte BGR
//     40 and later (52, 56, 64, 108 V4, 124 V5): width i32, height i32 (negative: top-down),
//       planes u16, bits a pixel u16, compression u32 (0 plain, 1 run-length at 8 bits, 2
//       run-length at 4 bits, 3 bit fields, 6 bit fields with alpha), image bytes, two resolutions,
//       colours used, colours important; from 52 bytes the red, green and blue masks at 54, from 56
//       the alpha mask at 66 (a header of 40 with compression 3 or 6 has the masks just after it
//       instead); palette of 4-byte BGRx entries after the header (and masks), `colours used` of
//       them or 2^bits when that is 0.
//   pixel data: rows padded to 4 bytes, bottom row first unless the height is negative; within
//   a byte the most significant bits are the leftmost pixel.

#include "pictures/bmp_picture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/problem.h"
#include "formats/format.h"
#include "imaging/colour.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"

namespace meldix::pictures {
namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::array<std::uint32_t, 7> kInfoHeaderBytes{12, 40, 52, 56, 64, 108, 124};
constexpr std::uint32_t kPlain = 0;
constexpr std::uint32_t kRunLength8 = 1;
constexpr std::uint32_t kRunLength4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

bool KnownHeaderSize(std::uint32_t size) {
  for (const std::uint32_t known : kInfoHeaderBytes) {
    if (size == known) return true;
  }
  return false;
}

base::Read<BmpImage> Refused(std::string problem) { return {std::nullopt, std::move(problem)}; }

constexpr imaging::PaletteColour kWhite{255, 255, 255};

// One colour component under a mask, made 0 to 255; 255 when the mask is empty.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint64_t most = 0;

  explicit Channel(std::uint32_t bits) : mask(bits) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    most = mask >> shift;
  }
  std::uint32_t Of(std::uint32_t pixel) const {
    if (mask == 0) return 255;
    return static_cast<std::uint32_t>((std::uint64_t{(pixel & mask) >> shift} * 255 + most / 2) /
                                      most);
  }
};

struct Layout {
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative: top-down
  int bits = 0;
  std::uint32_t compression = kPlain;
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
  bool alpha = false;
  std::vector<std::uint8_t> palette;            // the luminance of each entry
  std::vector<imaging::PaletteColour> colours;  // and its colour
  std::size_t pixels_at = 0;
};

// Width, height and bits a pixel, from a core header (`core`) or a later one.
void ReadSizes(std::string_view bytes, bool core, Layout& layout) {
  if (core) {
    layout.width = base::LittleEndian(bytes, 18, 2);
    layout.height = base::LittleEndian(bytes, 20, 2);
    layout.bits = static_cast<int>(base::LittleEndian(bytes, 24, 2));
  } else {
    layout.width = static_cast<std::int32_t>(base::LittleEndian(bytes, 18, 4));
    layout.height = static_cast<std::int32_t>(base::LittleEndian(bytes, 22, 4));
    layout.bits = static_cast<int>(base::LittleEndian(bytes, 28, 2));
  }
}

// The channel masks: as the header gives them (`bit_fields`), or the defaults of 16 and 32 bits.
void ReadMasks(std::string_view bytes, std::uint32_t header_bytes, bool bit_fields,
               Layout& layout) {
  if (bit_fields) {
    const std::size_t masks_at = header_bytes == 40 ? kFileHeaderBytes + 40 : 54;
    const std::size_t mask_count =
        header_bytes >= 56 || layout.compression == kAlphaBitFields ? 4 : 3;
    for (std::size_t i = 0; i < mask_count; ++i)
      layout.masks[i] = base::LittleEndian(bytes, masks_at + 4 * i, 4);
  } else if (layout.bits == 16) {
    layout.masks = {0x7C00, 0x03E0, 0x001F, 0};
  } else if (layout.bits == 32) {
    layout.masks = {0xFF0000, 0xFF00, 0xFF, 0};  // the fourth byte pads
  }
  layout.alpha = layout.masks[3] != 0;
}

// The palette at `palette_at` (3 bytes an entry after a core header, else 4), as luminances and
// colours; false with `*problem` when the file ends first.
bool ReadPalette(std::string_view bytes, bool core, std::size_t palette_at, Layout& layout,
                 std::string* problem) {
  const std::size_t entry_bytes = core ? 3 : 4;
  const std::uint32_t used = core ? 0 : base::LittleEndian(bytes, 46, 4);
  const std::size_t most = std::size_t{1} << layout.bits;
  const std::size_t count = used == 0 || used > most ? most : used;
  if (bytes.size() < palette_at + count * entry_bytes) {
    *problem = "the BMP palette of " + std::to_string(count) +
               " colours is cut short: the file ends at byte " + base::WithThousands(bytes.size());
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = palette_at + i * entry_bytes;
    const imaging::PaletteColour colour{static_cast<std::uint8_t>(bytes[at + 2]),
                                        static_cast<std::uint8_t>(bytes[at + 1]),
                                        static_cast<std::uint8_t>(bytes[at])};
    layout.palette.push_back(imaging::Luma(colour.red, colour.green, colour.blue));
    layout.colours.push_back(colour);
  }
  return true;
}

// The headers and the palette, or the problem with them.
std::optional<Layout> ReadLayout(std::string_view bytes, std::string* problem) {
  if (bytes.size() < kFileHeaderBytes + 4) {
    *problem =
        "the BMP header is cut short: the file ends at byte " + base::WithThousands(bytes.size());
    return std::nullopt;
  }
  const std::uint32_t header_bytes = base::LittleEndian(bytes, kFileHeaderBytes, 4);
  if (!KnownHeaderSize(header_bytes)) {
    *problem = "the BMP header of " + base::WithThousands(header_bytes) +
               " bytes is of no kind known (12, 40, 52, 56, 64, 108 or 124 bytes)";
    return std::nullopt;
  }
  if (bytes.size() < kFileHeaderBytes + header_bytes) {
    *problem =
        "the BMP header is cut short: the file ends at byte " + base::WithThousands(bytes.size());
    return std::nullopt;
  }
  const bool core = header_bytes == kCoreHeaderBytes;
  Layout layout;
  layout.compression = core ? kPlain : base::LittleEndian(bytes, 30, 4);
  // A header of 40 bytes with bit fields has its masks after it.
  std::size_t masks_after = 0;
  if (header_bytes == 40 && layout.compression == kBitFields) masks_after = 12;
  if (header_bytes == 40 && layout.compression == kAlphaBitFields) masks_after = 16;
  const std::size_t palette_at = kFileHeaderBytes + header_bytes + masks_after;
  if (bytes.size() < palette_at) {
    *problem =
        "the BMP header is cut short: the file ends at byte " + base::WithThousands(bytes.size());
    return std::nullopt;
  }
  ReadSizes(bytes, core, layout);
  layout.pixels_at = base::LittleEndian(bytes, 10, 4);
  const int bits = layout.bits;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    *problem = "a BMP of " + std::to_string(bits) +
               " bits a pixel is not read (1, 4, 8, 16, 24 or 32 bits)";
    return std::nullopt;
  }
  const std::uint32_t compression = layout.compression;
  const bool bit_fields = compression == kBitFields || compression == kAlphaBitFields;
  const bool run_length =
      (compression == kRunLength8 && bits == 8) || (compression == kRunLength4 && bits == 4);
  if (compression != kPlain && !run_length &&
      !(bit_fields && (bits == 16 || bits == 32) && header_bytes != 64)) {
    *problem = "a BMP of compression " + std::to_string(compression) + " at " +
               std::to_string(bits) + " bits a pixel is not read";
    return std::nullopt;
  }
  if (run_length && layout.height < 0) {
    *problem = "a run-length compressed BMP cannot be top-down, as its header says";
    return std::nullopt;
  }
  if (layout.width <= 0 || layout.height == 0) {
    *problem = "the BMP header gives a size of " + std::to_string(layout.width) + " x " +
               std::to_string(layout.height) + " pixels";
    return std::nullopt;
  }
  ReadMasks(bytes, header_bytes, bit_fields, layout);
  if (bits <= 8 && !ReadPalette(bytes, core, palette_at, layout, problem)) return std::nullopt;
  return layout;
}

// The pixels of a run-length compressed picture (8 or 4 bits a pixel), each row handed on as
// it is complete, in the file's order (bottom first). A run is a count and an index (at 4 bits,
// two indexes taken in turn); a count of 0 is an escape: 0 ends the row, 1 the picture, 2 moves
// right and up by the next two bytes, and 3 or more is that many indexes as they stand, padded
// to an even number of bytes. Pixels that the runs skip are paper; pixels past the width are
// dropped, and so is what comes after the last row. Empty when complete, else the problem.
// The rows of a run-length picture as its runs fill them, bottom first.
class RunLengthRows {
 public:
  static constexpr std::uint8_t kSkipped = 255;
  RunLengthRows(const Layout& layout, std::uint64_t width, std::uint64_t height,
                imaging::RasterBuilder* raster, imaging::ColourCollector* colours)
      : layout_(layout),
        width_(width),
        height_(height),
        raster_(raster),
        colours_(colours),
        row_(static_cast<std::size_t>(width), kSkipped),
        colour_row_(colours->Collecting() ? static_cast<std::size_t>(width) : 0, kWhite) {}

  // The next `count` pixels of the row, in colours `first` and `second` in turn; those past
  // the width are dropped (and cost nothing).
  void PutRun(unsigned first, unsigned second, std::uint64_t count) {
    if (!problem.empty()) return;
    for (std::uint64_t i = 0; i < std::min<std::uint64_t>(count, 2); ++i) {
      const unsigned index = i == 0 ? first : second;
      if (index >= layout_.palette.size()) {
        problem = "pixel " + base::WithThousands(x + i + 1) + " of row " +
                  base::WithThousands(height_ - row_in_file) + " is colour " +
                  std::to_string(index) + " of a palette of " +
                  std::to_string(layout_.palette.size());
        return;
      }
    }
    if (x < width_ && row_in_file < height_) {
      const auto begin = static_cast<std::size_t>(x);
      const auto end = static_cast<std::size_t>(std::min(width_, x + count));
      for (std::size_t at = begin; at < end; ++at) {
        const unsigned index = (at - begin) % 2 == 0 ? first : second;
        row_[at] = layout_.palette[index];
        if (!colour_row_.empty()) colour_row_[at] = layout_.colours[index];
      }
      touched_ = true;
    }
    x += count;
  }
  void Put(unsigned index) { PutRun(index, index, 1); }

  // The row being filled handed on, and `more` rows after it skipped whole.
  void EndRows(std::uint64_t more) {
    if (row_in_file < height_) {
      const int y = static_cast<int>(height_ - 1 - row_in_file);
      if (touched_) {
        raster_->AddRow(y, 0, 1, row_);
      } else {
        raster_->AddUniformRows(y, y + 1, kSkipped);
      }
      AddColours(y, y + 1);
      ++row_in_file;
    }
    more = std::min(more, height_ - row_in_file);
    const auto skipped_from = static_cast<int>(height_ - row_in_file - more);
    raster_->AddUniformRows(skipped_from, static_cast<int>(height_ - row_in_file), kSkipped);
    std::fill(colour_row_.begin(), colour_row_.end(), kWhite);
    AddColours(skipped_from, static_cast<int>(height_ - row_in_file));
    row_in_file += more;
    if (touched_) std::fill(row_.begin(), row_.end(), kSkipped);
    touched_ = false;
    x = 0;
  }

  std::uint64_t row_in_file = 0;
  std::uint64_t x = 0;
  std::string problem;

 private:
  const Layout& layout_;
  std::uint64_t width_;
  std::uint64_t height_;
  // Rows `from` to `to` (not included) the colours of the row being filled (white where no run
  // put a pixel), for a picture whose colours are still collected.
  void AddColours(int from, int to) {
    if (!colours_->Collecting()) return;
    for (int y = from; y < to; ++y) {
      for (std::size_t at = 0; at < colour_row_.size(); ++at) {
        colours_->Add(static_cast<int>(at), y, colour_row_[at]);
      }
    }
  }

  imaging::RasterBuilder* raster_;
  imaging::ColourCollector* colours_;
  std::vector<std::uint8_t> row_;
  std::vector<imaging::PaletteColour> colour_row_;  // empty once colours are not collected
  bool touched_ = false;                            // a pixel of this row was put
};

std::string ReadRunLength(std::string_view bytes, const Layout& layout, std::uint64_t width,
                          std::uint64_t height, imaging::RasterBuilder* raster,
                          imaging::ColourCollector* colours) {
  const bool four = layout.bits == 4;
  RunLengthRows rows(layout, width, height, raster, colours);
  std::size_t at = layout.pixels_at;
  const auto cut_short = [&] {
    return "the run-length pixel data is cut short: the file ends at byte " +
           base::WithThousands(bytes.size());
  };
  // The picture ends with its last row, whatever runs come after it.
  while (rows.problem.empty() && rows.row_in_file < height) {
    if (at + 2 > bytes.size()) return cut_short();
    const auto count = static_cast<std::uint8_t>(bytes[at]);
    const auto value = static_cast<std::uint8_t>(bytes[at + 1]);
    at += 2;
    if (count > 0) {
      rows.PutRun(four ? value >> 4U : value, four ? value & 0x0FU : value, count);
    } else if (value == 0) {
      rows.EndRows(0);
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (at + 2 > bytes.size()) return cut_short();
      const auto right = static_cast<std::uint8_t>(bytes[at]);
      const auto up = static_cast<std::uint8_t>(bytes[at + 1]);
      at += 2;
      const std::uint64_t column = rows.x + right;
      if (up > 0) rows.EndRows(up - 1U);
      rows.x = column;
    } else {
      const std::size_t data_bytes = four ? (value + 1U) / 2U : value;
      if (at + data_bytes > bytes.size()) return cut_short();
      for (unsigned i = 0; i < value; ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[at + (four ? i / 2 : i)]);
        rows.Put(four ? (i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
      }
      at += data_bytes + data_bytes % 2;
    }
  }
  if (!rows.problem.empty()) return rows.problem;
  if (rows.row_in_file < height) rows.EndRows(height);
  return {};
}

}  // namespace

int IdentifyBmp(std::string_view bytes, std::string_view file_name) {
  if (!bytes.starts_with("BM")) return 0;
  const int named = base::EndsWithNoCase(file_name, ".bmp") ? 5 : 0;
  if (bytes.size() >= kFileHeaderBytes + 4 &&
      KnownHeaderSize(base::LittleEndian(bytes, kFileHeaderBytes, 4))) {
    return 95 + named;
  }
  return 20 + named;
}

namespace {

// The rows of a picture that is not run-length compressed, each handed on in the file's order.
std::string ReadPlainRows(std::string_view bytes, const Layout& layout, std::uint64_t width,
                          std::uint64_t height, imaging::RasterBuilder* raster,
                          imaging::ColourCollector* colours) {
  const bool top_down = layout.height < 0;
  const std::uint64_t row_bytes = (width * static_cast<std::uint64_t>(layout.bits) + 31) / 32 * 4;
  const std::uint64_t end = layout.pixels_at + row_bytes * height;
  if (end > bytes.size()) {
    return "the pixel data is cut short: the file ends at byte " +
           base::WithThousands(bytes.size()) + ", the rows need " + base::WithThousands(end);
  }
  const std::array<Channel, 4> channels{Channel(layout.masks[0]), Channel(layout.masks[1]),
                                        Channel(layout.masks[2]), Channel(layout.masks[3])};
  const auto bits = static_cast<std::size_t>(layout.bits);
  std::vector<std::uint8_t> luminance(static_cast<std::size_t>(width));
  for (std::uint64_t row = 0; row < height; ++row) {
    const std::uint64_t y = top_down ? row : height - 1 - row;  // rows in the file's order
    const std::string_view line =
        bytes.substr(static_cast<std::size_t>(layout.pixels_at + row * row_bytes),
                     static_cast<std::size_t>(row_bytes));
    for (std::size_t x = 0; x < luminance.size(); ++x) {
      imaging::PaletteColour colour;
      if (bits <= 8) {
        const std::size_t bit = x * bits;
        const unsigned index = (static_cast<std::uint8_t>(line[bit / 8]) >> (8 - bits - bit % 8)) &
                               ((1U << bits) - 1U);
        if (index >= layout.palette.size()) {
          return "pixel " + base::WithThousands(x + 1) + " of row " + base::WithThousands(y + 1) +
                 " is colour " + std::to_string(index) + " of a palette of " +
                 std::to_string(layout.palette.size());
        }
        luminance[x] = layout.palette[index];
        colour = layout.colours[index];
      } else if (bits == 24) {
        colour = {static_cast<std::uint8_t>(line[3 * x + 2]),
                  static_cast<std::uint8_t>(line[3 * x + 1]),
                  static_cast<std::uint8_t>(line[3 * x])};
        luminance[x] = imaging::Luma(colour.red, colour.green, colour.blue);
      } else {
        const std::uint32_t pixel = base::LittleEndian(line, x * bits / 8, bits / 8);
        const std::array<std::uint32_t, 3> rgb{channels[0].Of(pixel), channels[1].Of(pixel),
                                               channels[2].Of(pixel)};
        const std::uint8_t grey = imaging::Luma(rgb[0], rgb[1], rgb[2]);
        const std::uint32_t alpha = layout.alpha ? channels[3].Of(pixel) : 255;
        luminance[x] = layout.alpha ? imaging::OnWhite(grey, alpha) : grey;
        colour = {imaging::OnWhite(rgb[0], alpha), imaging::OnWhite(rgb[1], alpha),
                  imaging::OnWhite(rgb[2], alpha)};
      }
      colours->Add(static_cast<int>(x), static_cast<int>(y), colour);
    }
    raster->AddRow(static_cast<int>(y), 0, 1, luminance);
  }
  return {};
}

}  // namespace

base::Read<BmpImage> ReadBmpImage(std::string_view bytes, int box_width, int box_height,
                                  bool larger_only) {
  if (!bytes.starts_with("BM"))
    return Refused("this is not a BMP file: it does not begin with \"BM\"");
  std::string problem;
  const std::optional<Layout> layout = ReadLayout(bytes, &problem);
  if (!layout) return Refused(std::move(problem));
  const auto width = static_cast<std::uint64_t>(layout->width);
  const auto height =
      static_cast<std::uint64_t>(layout->height < 0 ? -layout->height : layout->height);
  imaging::RasterBuilder raster(box_width, box_height, larger_only);
  if (problem = raster.Start(width, height); !problem.empty()) return Refused(std::move(problem));
  // The raster's limits hold width and height within an int.
  imaging::ColourCollector colours(static_cast<int>(width), static_cast<int>(height));
  if (!layout->colours.empty()) colours.OnlyFrom(layout->colours);
  problem = layout->compression == kRunLength8 || layout->compression == kRunLength4
                ? ReadRunLength(bytes, *layout, width, height, &raster, &colours)
                : ReadPlainRows(bytes, *layout, width, height, &raster, &colours);
  if (!problem.empty()) return Refused(std::move(problem));
  return {BmpImage{raster.Finish(), colours.Finish()}, {}};
}

base::Read<imaging::GreyRaster> ReadBmp(std::string_view bytes, int box_width, int box_height,
                                        bool larger_only) {
  base::Read<BmpImage> read = ReadBmpImage(bytes, box_width, box_height, larger_only);
  if (!read.image) return {std::nullopt, std::move(read.problem)};
  return {std::move(read.image->raster), {}};
}

namespace {

// ---- The row: read only, whole or scaled while decoded. ----

void ReadBmpFile(const formats::SourceBytes& source, formats::ReadSink& sink) {
  SendGreyOrColour(ReadBmpImage(source.first), sink);
}

void ReadBmpScaled(const formats::SourceBytes& source, const formats::ScaleBox& box,
                   formats::ReadSink& sink) {
  SendGreyOrColour(ReadBmpImage(source.first, box.width, box.height, box.larger_only), sink);
}

constexpr std::array<std::string_view, 1> kBmpExtensions{"bmp"};
constexpr formats::Reader kBmpReader{
    .identify = IdentifyBmp, .read = ReadBmpFile, .read_scaled = ReadBmpScaled};

}  // namespace

constexpr formats::Format kBmpFormat{
    .key = "bmp",
    .title = "BMP",
    .files = {.extensions = kBmpExtensions},
    .colour = formats::Colour::kGrey,
    .reader = &kBmpReader,
};

}  // namespace meldix::pictures
