// PCX pictures: every kind the PC's paint programs wrote read, monochrome written. The layout,
// all numbers little-endian:
//
//   offset  bytes  header (128 bytes)
//        0      1  0A
//        1      1  version: 0 (2.5), 2 (2.8 with a palette), 3 (2.8 without), 4, 5 (3.0, 256
//        colours) 2      1  encoding: 1 run-length (0: rows as they stand, rarely) 3      1  bits a
//        pixel in a plane: 1, 2, 4 or 8 4      8  the window: xmin, ymin, xmax, ymax (2 bytes each;
//        inclusive)
//       12      4  horizontal and vertical dots an inch
//       16     48  palette of 16 colours, red, green, blue a byte each
//       64      1  reserved
//       65      1  planes
//       66      2  bytes a line of one plane (even, as ZSoft asks; odd ones are read)
//       68      2  palette kind: 1 colour or black and white, 2 grey
//       70     58  screen size (version 5) and filler
//   rows, top first: for each, its planes one after another, each `bytes a line` long, the
//   pixels in a plane's bits (the most significant leftmost); a pixel's colour index is plane
//   p's bits shifted left by p times the bits a pixel. Run-length: a byte whose top two bits are
//   set is a count (its low 6 bits) of the byte after it; any other byte stands for itself.
//   256 colours (8 bits, 1 plane): 0C and 768 bytes of colours end the file. 3 planes of 8 bits
//   are red, green and blue.

#include "pictures/pcx_picture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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

constexpr std::size_t kHeaderBytes = 128;
constexpr std::uint8_t kManufacturer = 0x0A;
constexpr std::size_t kHeaderPaletteAt = 16;
constexpr std::uint8_t kVgaPaletteMark = 0x0C;
constexpr std::size_t kVgaPaletteBytes = 1 + 3 * 256;
constexpr std::uint8_t kCountBits = 0xC0;
constexpr std::uint8_t kMostRun = 0x3F;
constexpr int kWrittenVersion = 3;
constexpr int kWrittenDpi = 72;

// The PC's colours for a picture whose palette is all zero: the EGA's 16.
constexpr std::array<imaging::PaletteColour, 16> kEgaPalette{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};
constexpr imaging::PaletteColour kBlack{0x00, 0x00, 0x00};
constexpr imaging::PaletteColour kWhite{0xFF, 0xFF, 0xFF};

std::uint8_t Byte(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]);
}
int Little(std::string_view bytes, std::size_t at) {
  return Byte(bytes, at) | (Byte(bytes, at + 1) << 8);
}

template <typename Image>
base::Read<Image> Refused(std::string problem) {
  return {std::nullopt, std::move(problem)};
}

bool KindRead(int bits, int planes) {
  if (bits == 8) return planes == 1 || planes == 3;
  return (bits == 1 && planes >= 1 && planes <= 4) || ((bits == 2 || bits == 4) && planes == 1);
}

// The header's palette (`count` colours), or the defaults when it is all zero.
std::vector<imaging::PaletteColour> HeaderPalette(std::string_view bytes, std::size_t count) {
  const std::string_view stored = bytes.substr(kHeaderPaletteAt, 48);
  if (stored.find_first_not_of('\0') == std::string_view::npos) {
    if (count == 2) return {kBlack, kWhite};
    return {kEgaPalette.begin(), kEgaPalette.begin() + static_cast<std::ptrdiff_t>(count)};
  }
  std::vector<imaging::PaletteColour> palette(count);
  for (std::size_t i = 0; i < count; ++i) {
    palette[i] = {Byte(stored, 3 * i), Byte(stored, 3 * i + 1), Byte(stored, 3 * i + 2)};
  }
  return palette;
}

std::vector<imaging::PaletteColour> PaletteAt(std::string_view bytes, std::size_t at) {
  std::vector<imaging::PaletteColour> palette(256);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::size_t entry = at + 1 + 3 * i;
    palette[i] = {Byte(bytes, entry), Byte(bytes, entry + 1), Byte(bytes, entry + 2)};
  }
  return palette;
}

// The rows as one stream of bytes, decoded a line at a time.
class LineDecoder {
 public:
  LineDecoder(std::string_view bytes, bool run_length) : bytes_(bytes), run_length_(run_length) {}

  // The stream's next `line.size()` bytes into `line`; false when the file ends first.
  bool Next(std::span<char> line) {
    std::size_t filled = 0;
    while (filled < line.size()) {
      const std::size_t wanted = line.size() - filled;
      if (run_left_ > 0) {
        const std::size_t length = std::min(run_left_, wanted);
        std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(filled), length, run_byte_);
        run_left_ -= length;
        filled += length;
      } else if (at_ >= bytes_.size()) {
        return false;
      } else if (!run_length_) {
        const std::size_t length = std::min(bytes_.size() - at_, wanted);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), length,
                    line.begin() + static_cast<std::ptrdiff_t>(filled));
        at_ += length;
        filled += length;
      } else if (const std::uint8_t code = Byte(bytes_, at_++); (code & kCountBits) == kCountBits) {
        if (at_ >= bytes_.size()) return false;
        run_byte_ = bytes_[at_++];
        run_left_ = code & kMostRun;
      } else {
        line[filled++] = static_cast<char>(code);
      }
    }
    return true;
  }
  // Where the stream has got to: after the last row, where a 256-colour palette may follow.
  std::size_t at() const { return at_; }

 private:
  std::string_view bytes_;
  bool run_length_;
  std::size_t at_ = kHeaderBytes;
  std::size_t run_left_ = 0;
  char run_byte_ = '\0';
};

// A picture's header and colours, and the colours of its lines.
struct Layout {
  PcxHeader header;
  std::vector<imaging::PaletteColour> palette;  // empty for red, green and blue planes

  std::size_t LineBytes() const {
    return static_cast<std::size_t>(header.planes) *
           static_cast<std::size_t>(header.bytes_per_line);
  }
  // The colour index of pixel `x` of a line.
  unsigned Index(std::span<const char> line, std::size_t x) const {
    const auto bits = static_cast<std::size_t>(header.bits_per_pixel);
    const auto plane_bytes = static_cast<std::size_t>(header.bytes_per_line);
    const std::size_t bit = x * bits;
    unsigned index = 0;
    for (std::size_t plane = 0; plane < static_cast<std::size_t>(header.planes); ++plane) {
      const auto byte = static_cast<std::uint8_t>(line[plane * plane_bytes + bit / 8]);
      const unsigned field = (byte >> (8 - bits - bit % 8)) & ((1U << bits) - 1U);
      index |= field << (plane * bits);
    }
    return index;
  }
  imaging::PaletteColour Colour(std::span<const char> line, std::size_t x) const {
    if (palette.empty()) {
      const auto plane_bytes = static_cast<std::size_t>(header.bytes_per_line);
      return {static_cast<std::uint8_t>(line[x]), static_cast<std::uint8_t>(line[plane_bytes + x]),
              static_cast<std::uint8_t>(line[2 * plane_bytes + x])};
    }
    return palette[Index(line, x)];
  }
};

// The header and the palette, or the problem with them or with the picture's size.
base::Read<Layout> ReadLayout(std::string_view bytes) {
  base::Read<PcxHeader> header = ReadPcxHeader(bytes);
  if (!header.image) return Refused<Layout>(std::move(header.problem));
  Layout layout{.header = *header.image, .palette = {}};
  if (std::string problem =
          base::PixelBudgetProblem(static_cast<std::uint64_t>(layout.header.width_pixels),
                                   static_cast<std::uint64_t>(layout.header.height_rows));
      !problem.empty()) {
    return Refused<Layout>(std::move(problem));
  }
  const int bits = layout.header.bits_per_pixel * layout.header.planes;
  if (bits <= 4) {
    layout.palette = HeaderPalette(bytes, std::size_t{1} << bits);
  } else if (bits == 8) {
    if (bytes.size() >= kHeaderBytes + kVgaPaletteBytes &&
        Byte(bytes, bytes.size() - kVgaPaletteBytes) == kVgaPaletteMark) {
      layout.palette = PaletteAt(bytes, bytes.size() - kVgaPaletteBytes);
    }
  }
  return {std::move(layout), {}};
}

// Every line of the picture handed to `take(y, line)` in turn; empty when all were there, else
// the problem. A picture of 256 colours whose palette does not end the file gets the one right
// after its rows, when that is there.
template <typename TakeLine>
std::string DecodeLines(std::string_view bytes, Layout& layout, TakeLine take) {
  const bool palette_wanted = layout.header.bits_per_pixel == 8 && layout.header.planes == 1;
  const bool palette_after_rows = palette_wanted && layout.palette.empty();
  std::string line(layout.LineBytes(), '\0');
  LineDecoder decoder(bytes, layout.header.run_length);
  const auto height = static_cast<std::size_t>(layout.header.height_rows);
  for (std::size_t y = 0; y < height; ++y) {
    if (!decoder.Next(line)) {
      return "the file ends in row " + base::WithThousands(y + 1) + " of " +
             base::WithThousands(height);
    }
    // Nothing is handed on before the palette is known.
    if (palette_after_rows) continue;
    take(y, std::span<const char>(line));
  }
  if (!palette_after_rows) return {};
  const std::size_t at = decoder.at();
  if (bytes.size() - at < kVgaPaletteBytes || Byte(bytes, at) != kVgaPaletteMark) {
    return "the palette of 256 colours is missing: neither the file's end nor the end of the "
           "rows holds byte 0C and 768 bytes of colours";
  }
  layout.palette = PaletteAt(bytes, at);
  LineDecoder again(bytes, layout.header.run_length);
  for (std::size_t y = 0; y < height; ++y) {
    again.Next(line);
    take(y, std::span<const char>(line));
  }
  return {};
}

// A monochrome line's ink: its first bytes, inverted when 1 is paper.
void MonochromeLine(std::span<const char> line, bool one_is_ink, std::span<char> row) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    row[i] = one_is_ink ? line[i] : static_cast<char>(~line[i]);
  }
}

std::uint8_t LumaOf(imaging::PaletteColour colour) {
  return imaging::Luma(colour.red, colour.green, colour.blue);
}

std::string Thousands(int value) { return base::WithThousands(static_cast<std::uint64_t>(value)); }
std::string CountedInt(int count, std::string_view one, std::string_view many) {
  return base::Counted(static_cast<std::uint64_t>(count), one, many);
}

// One line of a picture: run-length coded, runs never across its end.
void AppendEncodedLine(std::string& pcx, std::string_view line) {
  for (std::size_t at = 0; at < line.size();) {
    std::size_t length = 1;
    while (at + length < line.size() && length < kMostRun && line[at + length] == line[at]) {
      ++length;
    }
    const auto byte = static_cast<std::uint8_t>(line[at]);
    if (length > 1 || (byte & kCountBits) == kCountBits) {
      pcx += static_cast<char>(kCountBits | length);
    }
    pcx += line[at];
    at += length;
  }
}

void AppendLittle(std::string& bytes, int value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>((value >> 8) & 0xFF);
}

}  // namespace

int IdentifyPcx(std::string_view bytes, std::string_view file_name) {
  const bool named = base::EndsWithNoCase(file_name, ".pcx");
  const bool version_known = bytes.size() >= 2 && (Byte(bytes, 1) <= 5 && Byte(bytes, 1) != 1);
  if (bytes.empty() || Byte(bytes, 0) != kManufacturer || !version_known) return named ? 10 : 0;
  if (!ReadPcxHeader(bytes).image) return named ? 10 : 0;
  // A one-byte signature, with fields that agree: short of a signature of several bytes.
  return named ? 95 : 85;
}

base::Read<PcxHeader> ReadPcxHeader(std::string_view bytes) {
  if (!bytes.empty() && Byte(bytes, 0) != kManufacturer) {
    return Refused<PcxHeader>("this is not a PCX file: it does not begin with byte 0A");
  }
  if (bytes.size() < kHeaderBytes) {
    return Refused<PcxHeader>("the PCX header is cut short: the file ends at byte " +
                              base::WithThousands(bytes.size()));
  }
  const int encoding = Byte(bytes, 2);
  if (encoding > 1) {
    return Refused<PcxHeader>("a PCX of encoding " + std::to_string(encoding) +
                              " is not read (1, run-length, or 0, none)");
  }
  const int x_min = Little(bytes, 4);
  const int y_min = Little(bytes, 6);
  const int x_max = Little(bytes, 8);
  const int y_max = Little(bytes, 10);
  if (x_max < x_min || y_max < y_min) {
    return Refused<PcxHeader>("the PCX window, columns " + Thousands(x_min) + " to " +
                              Thousands(x_max) + " and rows " + Thousands(y_min) + " to " +
                              Thousands(y_max) + ", makes no picture");
  }
  PcxHeader header{.version = Byte(bytes, 1),
                   .run_length = encoding == 1,
                   .bits_per_pixel = Byte(bytes, 3),
                   .planes = Byte(bytes, 65),
                   .width_pixels = x_max - x_min + 1,
                   .height_rows = y_max - y_min + 1,
                   .bytes_per_line = Little(bytes, 66),
                   .horizontal_dpi = Little(bytes, 12),
                   .vertical_dpi = Little(bytes, 14)};
  if (!KindRead(header.bits_per_pixel, header.planes)) {
    return Refused<PcxHeader>(
        "a PCX of " + CountedInt(header.planes, "plane", "planes") + " of " +
        CountedInt(header.bits_per_pixel, "bit", "bits") +
        " is not read (1 to 4 planes of 1 bit, 1 plane of 2, 4 or 8 bits, or 3 planes of 8)");
  }
  const int needed = (header.width_pixels * header.bits_per_pixel + 7) / 8;
  if (header.bytes_per_line < needed) {
    return Refused<PcxHeader>(
        "the PCX header gives " + CountedInt(header.bytes_per_line, "byte", "bytes") +
        " a line, fewer than " + Thousands(header.width_pixels) + " pixels of " +
        CountedInt(header.bits_per_pixel, "bit", "bits") + " need (" + Thousands(needed) + ")");
  }
  return {header, {}};
}

base::Read<imaging::Graphic> ReadPcx(std::string_view bytes) {
  base::Read<Layout> layout = ReadLayout(bytes);
  if (!layout.image) return Refused<imaging::Graphic>(std::move(layout.problem));
  if (!layout.image->header.Monochrome()) {
    base::Read<imaging::GreyRaster> grey = ReadPcxGrey(bytes);
    if (!grey.image) return Refused<imaging::Graphic>(std::move(grey.problem));
    return {imaging::Threshold(*grey.image, imaging::kDefaultThreshold), {}};
  }
  const std::vector<imaging::PaletteColour>& palette = layout.image->palette;
  const bool one_is_ink = LumaOf(palette[1]) < LumaOf(palette[0]);
  imaging::Graphic graphic;
  graphic.width_pixels = layout.image->header.width_pixels;
  graphic.height_rows = layout.image->header.height_rows;
  graphic.row_bytes = (static_cast<std::size_t>(graphic.width_pixels) + 7) / 8;
  graphic.rows.assign(graphic.row_bytes * static_cast<std::size_t>(graphic.height_rows), '\0');
  const auto kept = static_cast<char>(
      0xFF << (8 * graphic.row_bytes - static_cast<std::size_t>(graphic.width_pixels)));
  std::string problem =
      DecodeLines(bytes, *layout.image, [&](std::size_t y, std::span<const char> line) {
        const std::span<char> row(graphic.rows.data() + y * graphic.row_bytes, graphic.row_bytes);
        MonochromeLine(line, one_is_ink, row);
        row.back() = static_cast<char>(row.back() & kept);
      });
  if (!problem.empty()) return Refused<imaging::Graphic>(std::move(problem));
  return {std::move(graphic), {}};
}

base::Read<PcxImage> ReadPcxImage(std::string_view bytes, int box_width, int box_height,
                                  bool larger_only) {
  base::Read<Layout> layout = ReadLayout(bytes);
  if (!layout.image) return Refused<PcxImage>(std::move(layout.problem));
  const PcxHeader& header = layout.image->header;
  imaging::RasterBuilder raster(box_width, box_height, larger_only);
  if (std::string problem = raster.Start(static_cast<std::uint64_t>(header.width_pixels),
                                         static_cast<std::uint64_t>(header.height_rows));
      !problem.empty()) {
    return Refused<PcxImage>(std::move(problem));
  }
  std::vector<std::uint8_t> luminance(static_cast<std::size_t>(header.width_pixels));
  // A picture of one bit a pixel is ink and paper, whatever its two colours.
  imaging::ColourCollector colours(header.Monochrome() ? 0 : header.width_pixels,
                                   header.height_rows);
  if (!layout.image->palette.empty()) colours.OnlyFrom(layout.image->palette);
  std::string problem =
      DecodeLines(bytes, *layout.image, [&](std::size_t y, std::span<const char> line) {
        for (std::size_t x = 0; x < luminance.size(); ++x) {
          const imaging::PaletteColour colour = layout.image->Colour(line, x);
          luminance[x] = LumaOf(colour);
          colours.Add(static_cast<int>(x), static_cast<int>(y), colour);
        }
        raster.AddRow(static_cast<int>(y), 0, 1, luminance);
      });
  if (!problem.empty()) return Refused<PcxImage>(std::move(problem));
  return {PcxImage{raster.Finish(), colours.Finish()}, {}};
}

base::Read<imaging::GreyRaster> ReadPcxGrey(std::string_view bytes, int box_width, int box_height,
                                            bool larger_only) {
  base::Read<PcxImage> read = ReadPcxImage(bytes, box_width, box_height, larger_only);
  if (!read.image) return Refused<imaging::GreyRaster>(std::move(read.problem));
  return {std::move(read.image->raster), {}};
}

base::Read<imaging::RgbRaster> ReadPcxRgb(std::string_view bytes) {
  base::Read<Layout> layout = ReadLayout(bytes);
  if (!layout.image) return Refused<imaging::RgbRaster>(std::move(layout.problem));
  imaging::RgbRaster raster;
  raster.width = layout.image->header.width_pixels;
  raster.height = layout.image->header.height_rows;
  const auto width = static_cast<std::size_t>(raster.width);
  raster.rgb.resize(3 * width * static_cast<std::size_t>(raster.height));
  std::string problem =
      DecodeLines(bytes, *layout.image, [&](std::size_t y, std::span<const char> line) {
        for (std::size_t x = 0; x < width; ++x) {
          const imaging::PaletteColour colour = layout.image->Colour(line, x);
          const std::size_t at = 3 * (y * width + x);
          raster.rgb[at] = colour.red;
          raster.rgb[at + 1] = colour.green;
          raster.rgb[at + 2] = colour.blue;
        }
      });
  if (!problem.empty()) return Refused<imaging::RgbRaster>(std::move(problem));
  return {std::move(raster), {}};
}

std::string WritePcx(const imaging::Graphic& graphic, int row_repeat) {
  const int width = std::max(graphic.VisibleWidth(), 0);
  const int height = graphic.height_rows * row_repeat;
  const std::size_t pixel_bytes = (static_cast<std::size_t>(width) + 7) / 8;
  const std::size_t line_bytes = pixel_bytes + pixel_bytes % 2;
  std::string pcx;
  pcx += static_cast<char>(kManufacturer);
  pcx += static_cast<char>(kWrittenVersion);
  pcx += '\x01';  // run-length
  pcx += '\x01';  // bits a pixel
  for (const int word : {0, 0, width - 1, height - 1, kWrittenDpi, kWrittenDpi}) {
    AppendLittle(pcx, word);
  }
  pcx += std::string_view("\x00\x00\x00\xFF\xFF\xFF", 6);
  pcx.resize(65, '\0');
  pcx += '\x01';  // planes
  AppendLittle(pcx, static_cast<int>(line_bytes));
  AppendLittle(pcx, 1);  // colour or black and white
  pcx.resize(kHeaderBytes, '\0');
  // Paper is 1: the graphic's bytes inverted, the bits beyond the width and the padding paper.
  const auto spare = static_cast<std::uint8_t>(width % 8 == 0 ? 0 : 0xFF >> (width % 8));
  for (int y = 0; y < graphic.height_rows; ++y) {
    std::string line(line_bytes, '\xFF');
    for (std::size_t i = 0; i < pixel_bytes; ++i) {
      const std::size_t at = static_cast<std::size_t>(y) * graphic.row_bytes + i;
      line[i] = static_cast<char>(~static_cast<std::uint8_t>(graphic.rows[at]));
    }
    if (pixel_bytes > 0) line[pixel_bytes - 1] = static_cast<char>(line[pixel_bytes - 1] | spare);
    for (int repeat = 0; repeat < row_repeat; ++repeat) AppendEncodedLine(pcx, line);
  }
  return pcx;
}

namespace {

// ---- The row: a monochrome picture read exactly; others as grey (or colour) for the ink rules.

bool IsMonochromePcx(std::string_view bytes) {
  const base::Read<PcxHeader> header = ReadPcxHeader(bytes);
  return !header.image || header.image->Monochrome();
}

// A picture of more than ink and paper read (or refused) handed on: its colours when it carries
// them, else its grey; in red, green and blue too for a colour target.
void SendPcxImage(const formats::SourceBytes& source, base::Read<PcxImage> image,
                  formats::ReadSink& sink) {
  if (!image.image) {
    sink.Fault(base::Problem{false, std::move(image.problem)});
    return;
  }
  formats::ReadGraphic read;
  if (image.image->colour) {
    read.graphic = std::move(*image.image->colour);
  } else {
    read.grey = std::move(image.image->raster);
  }
  if (source.wants_colour) {
    base::Read<imaging::RgbRaster> rgb = ReadPcxRgb(source.first);
    if (rgb.image) read.rgb = std::move(*rgb.image);
  }
  sink.Take(std::move(read));
}

void ReadPcxFile(const formats::SourceBytes& source, formats::ReadSink& sink) {
  if (IsMonochromePcx(source.first)) {
    formats::SendPicture(ReadPcx(source.first), sink);
    return;
  }
  SendPcxImage(source, ReadPcxImage(source.first), sink);
}

void ReadPcxScaled(const formats::SourceBytes& source, const formats::ScaleBox& box,
                   formats::ReadSink& sink) {
  SendPcxImage(source, ReadPcxImage(source.first, box.width, box.height, box.larger_only), sink);
}

std::string WritePcxFile(const imaging::Graphic& graphic, const formats::WriteOptions& options) {
  return WritePcx(graphic, options.row_repeat);
}

constexpr std::array<std::string_view, 1> kPcxExtensions{"pcx"};
constexpr formats::Reader kPcxReader{
    .identify = IdentifyPcx, .read = ReadPcxFile, .read_scaled = ReadPcxScaled};
constexpr formats::Writer kPcxWriter{.picture = WritePcxFile};

}  // namespace

constexpr formats::Format kPcxFormat{
    .key = "pcx",
    .title = "PCX",
    .files = {.extensions = kPcxExtensions},
    .colour = formats::Colour::kGrey,
    .limits = {.largest_width = kPcxLargestSide,
               .largest_rows = kPcxLargestSide,
               .stated = "a PCX picture (at most 65,535 x 65,535)"},
    .naming = {.written_extension = ".pcx"},
    .reader = &kPcxReader,
    .writer = &kPcxWriter,
};

}  // namespace meldix::pictures
