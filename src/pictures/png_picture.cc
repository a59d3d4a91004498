// PNG pictures read through libpng's full interface row by row (every colour type, depth and
// interlace, alpha composed onto white, grey out, whole or scaled while it decodes, or RGB out
// for colour targets), with the
// "Title" text found among the chunks. The writer is png_writer.cc.

#include "pictures/png_picture.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/problem.h"
#include "base/utf8.h"
#include "formats/format.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"
#include "pictures/png_format.h"

namespace meldix::pictures {
namespace {

// A graphic's name holds 16 characters; a longer title is cut there.
constexpr std::size_t kMostTitleCharacters = 16;

base::Read<PngImage> Refused(std::string problem) { return {std::nullopt, std::move(problem)}; }

// What the reading keeps beside libpng's own state: the bytes it reads and its error message.
struct Reading {
  std::string_view bytes;
  std::size_t at = 0;
  std::string error;
};

void ReadFromMemory(png_structp png, png_bytep data, std::size_t length) {
  auto* reading = static_cast<Reading*>(png_get_io_ptr(png));
  if (length > reading->bytes.size() - reading->at) png_error(png, "the file ends early");
  std::memcpy(data, reading->bytes.data() + reading->at, length);
  reading->at += length;
}

[[noreturn]] void KeepErrorAndStop(png_structp png, png_const_charp message) {
  static_cast<Reading*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void IgnoreReadWarning(png_structp, png_const_charp) {}

// Luminance on white of one row that libpng made 8-bit grey, grey and alpha, RGB or RGBA.
void ToLuminance(const png_byte* row, std::size_t pixels, int channels, std::uint8_t* out) {
  for (std::size_t i = 0; i < pixels; ++i) {
    const png_byte* pixel = row + i * static_cast<std::size_t>(channels);
    const unsigned grey = channels >= 3 ? imaging::Luma(pixel[0], pixel[1], pixel[2]) : pixel[0];
    out[i] = channels == 2 || channels == 4 ? imaging::OnWhite(grey, pixel[channels - 1])
                                            : static_cast<std::uint8_t>(grey);
  }
}

// The columns of each Adam7 pass: where it starts and how far apart its pixels are, and the
// same for its rows.
struct Pass {
  int x_start, x_step, y_start, y_step;
};
constexpr std::array<Pass, 7> kAdam7{{{0, 8, 0, 8},
                                      {4, 8, 0, 8},
                                      {0, 4, 4, 8},
                                      {2, 4, 0, 4},
                                      {0, 2, 2, 4},
                                      {1, 2, 0, 2},
                                      {0, 1, 1, 2}}};

// The header with libpng's expansions set, then the rows as libpng decodes them, each handed on
// as soon as it is decoded, and the text chunks after the image data. libpng reports a failure
// by a long jump back into these two: nothing in their frames needs unwinding (the caller owns
// every buffer).
struct Header {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool interlaced = false;
  int channels = 0;
  std::size_t row_bytes = 0;
};
bool ReadHeader(png_structp png, png_infop info, Header* header) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  header->width = png_get_image_width(png, info);
  header->height = png_get_image_height(png, info);
  header->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  // Every colour type and depth becomes 8-bit grey or RGB, with alpha when the file has any
  // (a tRNS chunk included). 16-bit samples without a gAMA or sRGB chunk are sRGB-encoded, as
  // 8-bit ones are, rather than linear: that is how the programs that write them mean them.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gamma(png, PNG_DEFAULT_sRGB, PNG_DEFAULT_sRGB);
  // The passes of an interlaced picture are taken as they come (each pixel put in its place),
  // so that no row waits for the passes after it.
  png_read_update_info(png, info);
  header->channels = png_get_channels(png, info);
  header->row_bytes = png_get_rowbytes(png, info);
  return true;
}
// Each decoded row handed to `take(y, pass, pixels, row)`: row y's pixels of that pass.
template <typename TakeRow>
bool ReadRows(png_structp png, png_infop end_info, const Header& header, png_byte* row,
              const TakeRow& take) {
  if (setjmp(png_jmpbuf(png))) return false;
  const int passes = header.interlaced ? 7 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const Pass adam7 =
        header.interlaced ? kAdam7[static_cast<std::size_t>(pass)] : Pass{0, 1, 0, 1};
    const auto width = static_cast<int>(header.width);
    const auto height = static_cast<int>(header.height);
    if (adam7.x_start >= width || adam7.y_start >= height) continue;  // libpng skips it too
    const auto pixels =
        static_cast<std::size_t>((width - adam7.x_start + adam7.x_step - 1) / adam7.x_step);
    for (int y = adam7.y_start; y < height; y += adam7.y_step) {
      png_read_row(png, row, nullptr);
      take(y, adam7, pixels, static_cast<const png_byte*>(row));
    }
  }
  png_read_end(png, end_info);
  return true;
}

std::string CutTitle(std::string_view text) {
  std::size_t at = 0;
  for (std::size_t characters = 0; at < text.size(); ++characters) {
    char32_t code_point = 0;
    const std::size_t length = base::DecodeUtf8(text, at, &code_point);
    if (length == 0) return std::string(text.substr(0, kMostTitleCharacters));
    if (characters == kMostTitleCharacters) return std::string(text.substr(0, at));
    at += length;
  }
  return std::string(text);
}

// The first text chunk (tEXt, zTXt or iTXt) with keyword "Title", in `info` (before the image
// data) or `end_info` (after it), in UTF-8 (tEXt and zTXt are Latin-1 by the PNG standard and
// read so, also where their bytes would happen to be UTF-8: C7 A0 is "Ç" and a no-break space;
// iTXt is UTF-8), cut to 16 characters: code points when the text is UTF-8 throughout, bytes
// otherwise.
std::optional<std::string> FindTitle(png_structp png, png_infop info, png_infop end_info) {
  for (png_infop where : {info, end_info}) {
    png_textp texts = nullptr;
    const int count = png_get_text(png, where, &texts, nullptr);
    for (int i = 0; i < count; ++i) {
      if (texts[i].key == nullptr || std::string_view(texts[i].key) != kPngTitleKeyword) continue;
      const bool international = texts[i].compression == PNG_ITXT_COMPRESSION_NONE ||
                                 texts[i].compression == PNG_ITXT_COMPRESSION_zTXt;
      std::string_view text(texts[i].text,
                            international ? texts[i].itxt_length : texts[i].text_length);
      text = text.substr(0, text.find('\0'));
      if (international) return CutTitle(text);
      std::string utf8;
      for (const char latin1 : text) base::AppendUtf8(utf8, static_cast<unsigned char>(latin1));
      return CutTitle(utf8);
    }
  }
  return std::nullopt;
}

// libpng asks for a chunk's buffer by the length the chunk declares, before its bytes are
// read: a problem when a chunk before IEND says it holds more than the file has left, so that a
// forged length cannot take the memory; empty otherwise.
std::string ChunkBeyondTheFile(std::string_view bytes) {
  for (std::size_t at = kPngSignature.size(); at + kPngChunkFrameBytes <= bytes.size();) {
    const std::uint32_t length = PngChunkLength(bytes, at);
    if (length > bytes.size() - at - kPngChunkFrameBytes) {
      return "the PNG does not decode: the chunk at byte " + base::WithThousands(at) +
             " says it holds " + base::WithThousands(length) +
             " bytes, more than the file has left";
    }
    if (bytes.substr(at + 4, 4) == "IEND") break;
    at += kPngChunkFrameBytes + length;
  }
  return {};
}

// A libpng read of `bytes`: `start(width, height, channels)` once the header is read (a
// problem refuses the picture), `take` for each row as ReadRows hands it; the title found.
// The page place an oFFs chunk in pixels gives; none for other units or offsets below 0.
std::optional<imaging::PagePlace> FindOrigin(png_structp png, png_infop info) {
  png_int_32 x = 0;
  png_int_32 y = 0;
  int unit = 0;
  if (png_get_oFFs(png, info, &x, &y, &unit) == 0 || unit != PNG_OFFSET_PIXEL || x < 0 || y < 0) {
    return std::nullopt;
  }
  return imaging::PagePlace{static_cast<int>(x), static_cast<int>(y)};
}

template <typename Image, typename Start, typename TakeRow>
std::string ReadPngWith(std::string_view bytes, const Start& start, const TakeRow& take,
                        std::optional<std::string>* title,
                        std::optional<imaging::PagePlace>* origin) {
  if (!bytes.starts_with(kPngSignature)) {
    return "this is not a PNG file: it does not begin with the PNG signature";
  }
  Reading reading{bytes, 0, {}};
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, KeepErrorAndStop, IgnoreReadWarning);
  if (png == nullptr) throw std::bad_alloc();
  png_infop info = png_create_info_struct(png);
  png_infop end_info = png_create_info_struct(png);
  if (info == nullptr || end_info == nullptr) {
    png_destroy_read_struct(&png, &info, &end_info);
    throw std::bad_alloc();
  }
  struct Destroy {
    png_structp* png;
    png_infop* info;
    png_infop* end_info;
    ~Destroy() { png_destroy_read_struct(png, info, end_info); }
  } destroy{&png, &info, &end_info};
  png_set_read_fn(png, &reading, ReadFromMemory);
  // The limits are ours, below.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  // A decompressed text chunk is allowed no more than the file itself, and 1 MB at least.
  png_set_chunk_malloc_max(png,
                           std::max<png_alloc_size_t>(bytes.size(), png_alloc_size_t{1} << 20));
  if (std::string cut = ChunkBeyondTheFile(bytes); !cut.empty()) return cut;

  Header header;
  if (!ReadHeader(png, info, &header)) return "the PNG does not decode: " + reading.error;
  if (std::string problem = start(header.width, header.height, header.channels); !problem.empty()) {
    return problem;
  }
  std::vector<png_byte> row(header.row_bytes);
  if (!ReadRows(png, end_info, header, row.data(), take)) {
    return "the PNG does not decode: " + reading.error;
  }
  *title = FindTitle(png, info, end_info);
  *origin = FindOrigin(png, info);
  return {};
}

// Both grey readers: `box_width` 0 reads the picture at its own size; `larger_only` as
// RasterBuilder takes it.
base::Read<PngImage> ReadPngInto(std::string_view bytes, int box_width, int box_height,
                                 bool larger_only) {
  imaging::RasterBuilder raster(box_width, box_height, larger_only);
  std::vector<std::uint8_t> luminance;
  int channels = 0;
  PngImage result;
  std::string problem = ReadPngWith<PngImage>(
      bytes,
      [&](png_uint_32 width, png_uint_32 height, int image_channels) {
        channels = image_channels;
        std::string refused = raster.Start(width, height);
        if (refused.empty()) luminance.resize(width);
        return refused;
      },
      [&](int y, const Pass& adam7, std::size_t pixels, const png_byte* row) {
        ToLuminance(row, pixels, channels, luminance.data());
        raster.AddRow(y, adam7.x_start, adam7.x_step, std::span(luminance.data(), pixels));
      },
      &result.title, &result.origin);
  if (!problem.empty()) return Refused(std::move(problem));
  result.raster = raster.Finish();
  return {std::move(result), {}};
}

// The RGB picture is held whole, 3 bytes a pixel: at most 48 MB.
constexpr std::uint64_t kMostRgbPixels = std::uint64_t{1} << 24;
constexpr png_uint_32 kMostRgbWidth = png_uint_32{1} << 20;

}  // namespace

base::Read<PngImage> ReadPng(std::string_view bytes) { return ReadPngInto(bytes, 0, 0, false); }

base::Read<PngImage> ReadPngScaled(std::string_view bytes, int box_width, int box_height,
                                   bool larger_only) {
  return ReadPngInto(bytes, box_width, box_height, larger_only);
}

base::Read<PngRgbImage> ReadPngRgb(std::string_view bytes) {
  PngRgbImage result;
  int channels = 0;
  std::string problem = ReadPngWith<PngRgbImage>(
      bytes,
      [&](png_uint_32 width, png_uint_32 height, int image_channels) -> std::string {
        if (width > kMostRgbWidth || std::uint64_t{width} * height > kMostRgbPixels) {
          return "the picture is " + base::WithThousands(width) + " x " +
                 base::WithThousands(height) +
                 ", more than the 16,777,216 pixels (at most 1,048,576 wide) read in colour";
        }
        channels = image_channels;
        result.raster.width = static_cast<int>(width);
        result.raster.height = static_cast<int>(height);
        result.raster.rgb.assign(3 * std::size_t{width} * height, 0xFF);
        return {};
      },
      [&](int y, const Pass& adam7, std::size_t pixels, const png_byte* row) {
        const auto width = static_cast<std::size_t>(result.raster.width);
        for (std::size_t i = 0; i < pixels; ++i) {
          const png_byte* pixel = row + i * static_cast<std::size_t>(channels);
          const std::size_t x =
              static_cast<std::size_t>(adam7.x_start) + i * static_cast<std::size_t>(adam7.x_step);
          std::uint8_t* out =
              result.raster.rgb.data() + 3 * (static_cast<std::size_t>(y) * width + x);
          const bool alpha = channels == 2 || channels == 4;
          for (int c = 0; c < 3; ++c) {
            const unsigned value = channels >= 3 ? pixel[c] : pixel[0];
            out[c] = alpha ? imaging::OnWhite(value, pixel[channels - 1])
                           : static_cast<std::uint8_t>(value);
          }
        }
      },
      &result.title, &result.origin);
  if (!problem.empty()) return {std::nullopt, std::move(problem)};
  return {std::move(result), {}};
}

namespace {

// ---- The row: the codec above in the table's shapes. ----

// A PNG read (or refused) handed on, with its Title.
void SendPng(base::Read<PngImage> png, formats::ReadSink& sink) {
  if (!png.image) {
    sink.Fault(base::Problem{false, std::move(png.problem)});
    return;
  }
  formats::ReadGraphic read;
  read.grey = std::move(png.image->raster);
  read.title = std::move(png.image->title);
  read.graphic.origin = png.image->origin;
  sink.Take(std::move(read));
}

void ReadPngFile(const formats::SourceBytes& source, formats::ReadSink& sink) {
  if (!source.wants_colour) {
    SendPng(ReadPng(source.first), sink);
    return;
  }
  base::Read<PngRgbImage> rgb = ReadPngRgb(source.first);
  if (!rgb.image) {
    sink.Fault(base::Problem{false, std::move(rgb.problem)});
    return;
  }
  formats::ReadGraphic read;
  read.rgb = std::move(rgb.image->raster);
  read.title = std::move(rgb.image->title);
  read.graphic.origin = rgb.image->origin;
  sink.Take(std::move(read));
}

void ReadPngScaledFile(const formats::SourceBytes& source, const formats::ScaleBox& box,
                       formats::ReadSink& sink) {
  SendPng(ReadPngScaled(source.first, box.width, box.height, box.larger_only), sink);
}

int IdentifyPng(std::string_view bytes, std::string_view file_name) {
  if (bytes.starts_with(kPngSignature)) return formats::kBySignature;
  return formats::HasExtension(file_name, "png") ? formats::kByExtension : 0;
}

std::string WritePngFile(const imaging::Graphic& graphic, const formats::WriteOptions& options) {
  return WritePng(graphic, options.row_repeat, options.title);
}

constexpr std::array<std::string_view, 1> kPngExtensions{"png"};
constexpr formats::Reader kPngReader{
    .identify = IdentifyPng, .read = ReadPngFile, .read_scaled = ReadPngScaledFile};
constexpr formats::Writer kPngWriter{.picture = WritePngFile, .keeps_colour = true};

}  // namespace

constexpr formats::Format kPngFormat{
    .key = "png",
    .title = "PNG",
    .files = {.extensions = kPngExtensions},
    .colour = formats::Colour::kGrey,
    .naming = {.written_extension = ".png"},
    .reader = &kPngReader,
    .writer = &kPngWriter,
};

}  // namespace meldix::pictures
