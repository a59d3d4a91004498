// PNG pictures read through libpng's full interface row by row (every colour type, depth and
// interlace, alpha composed onto white, grey out, whole or scaled while it decodes, the colours
// of a picture that carries them, or RGB out for colour targets), with the
// "Title" text found among the chunks. The writer is png_writer.cc.

#include "pictures/png_picture.h"

#include <png.h>
#include <zlib.h>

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
#include "imaging/colour.h"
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

// Red, green and blue on white of one pixel that libpng made 8-bit grey, grey and alpha, RGB or
// RGBA.
void ToRgb(const png_byte* pixel, int channels, std::uint8_t* out) {
  const bool alpha = channels == 2 || channels == 4;
  for (int c = 0; c < 3; ++c) {
    const unsigned value = channels >= 3 ? pixel[c] : pixel[0];
    out[c] =
        alpha ? imaging::OnWhite(value, pixel[channels - 1]) : static_cast<std::uint8_t>(value);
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

// The colours on white of row y's pixels of one pass, as libpng made them RGB or RGBA.
void CollectColours(const png_byte* row, std::size_t pixels, int channels, int y, const Pass& adam7,
                    imaging::ColourCollector& colours) {
  std::array<std::uint8_t, 3> rgb{};
  for (std::size_t i = 0; i < pixels; ++i) {
    ToRgb(row + i * static_cast<std::size_t>(channels), channels, rgb.data());
    colours.Add(adam7.x_start + static_cast<int>(i) * adam7.x_step, y, {rgb[0], rgb[1], rgb[2]});
  }
}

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

// The first `most` bytes of the zlib stream `compressed`, or all of it when it is shorter;
// nothing when it is damaged or ends before either. Only that much is inflated, whatever the
// stream holds.
std::optional<std::string> InflatedStart(std::string_view compressed, std::size_t most) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw std::bad_alloc();
  std::string out(most, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(std::min<std::size_t>(compressed.size(), 0xFFFFFFFFu));
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(most);
  int status = Z_OK;
  while (status == Z_OK && stream.avail_out > 0) status = inflate(&stream, Z_NO_FLUSH);
  const bool whole = status == Z_STREAM_END || stream.avail_out == 0;
  out.resize(most - stream.avail_out);
  inflateEnd(&stream);
  if (!whole) return std::nullopt;
  return out;
}

// The text of a Title chunk (`data` past its keyword and zero), as far as a title is made of
// it: tEXt as stored, zTXt inflated, iTXt past its language tags (inflated when its flag says
// so); nothing when the chunk is damaged. A title of 16 characters of up to 4 bytes each needs
// no more than 64 bytes of it.
std::optional<std::string> TitleText(std::string_view type, std::string_view data) {
  constexpr std::size_t kMostTitleBytes = 4 * kMostTitleCharacters;
  if (type == "tEXt") return std::string(data.substr(0, kMostTitleBytes));
  if (type == "zTXt") {
    if (data.empty() || data[0] != 0) return std::nullopt;  // method 0 (deflate) only
    return InflatedStart(data.substr(1), kMostTitleBytes);
  }
  // iTXt: compression flag and method, language tag, zero, translated keyword, zero, text.
  if (data.size() < 2 || data[1] != 0) return std::nullopt;
  const bool compressed = data[0] == 1;
  if (!compressed && data[0] != 0) return std::nullopt;
  std::size_t at = 2;
  for (int tag = 0; tag < 2; ++tag) {
    const std::size_t zero = data.find('\0', at);
    if (zero == std::string_view::npos) return std::nullopt;
    at = zero + 1;
  }
  if (compressed) return InflatedStart(data.substr(at), kMostTitleBytes);
  return std::string(data.substr(at, kMostTitleBytes));
}

// What the walk over the chunks before IEND finds: a chunk that says it holds more than the
// file has left (libpng asks for a chunk's buffer by the length it declares, before its bytes
// are read, so that a forged length would take the memory), and the title: the first text
// chunk (tEXt, zTXt or iTXt) with keyword "Title" whose CRC holds and whose text can be read,
// in UTF-8 (tEXt and zTXt are Latin-1 by the PNG standard and read so, also where their bytes
// would happen to be UTF-8: C7 A0 is "Ç" and a no-break space; iTXt is UTF-8), cut to 16
// characters: code points when the text is UTF-8 throughout, bytes otherwise. libpng itself passes
// over every text chunk unread, so that a file of many compressed ones costs no more than its size.
struct ChunkWalk {
  std::string beyond;
  std::optional<std::string> title;
};
ChunkWalk WalkChunks(std::string_view bytes) {
  ChunkWalk walk;
  const std::string keyword = std::string(kPngTitleKeyword) + '\0';
  for (std::size_t at = kPngSignature.size(); at + kPngChunkFrameBytes <= bytes.size();) {
    const std::uint32_t length = PngChunkLength(bytes, at);
    if (length > bytes.size() - at - kPngChunkFrameBytes) {
      walk.beyond = "the PNG does not decode: the chunk at byte " + base::WithThousands(at) +
                    " says it holds " + base::WithThousands(length) +
                    " bytes, more than the file has left";
      return walk;
    }
    const std::string_view type = bytes.substr(at + 4, 4);
    if (type == "IEND") break;
    const std::string_view data = bytes.substr(at + 8, length);
    if (!walk.title && (type == "tEXt" || type == "zTXt" || type == "iTXt") &&
        data.starts_with(keyword) &&
        crc32(crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4),
              reinterpret_cast<const Bytef*>(data.data()),
              length) == PngChunkLength(bytes, at + 8 + length)) {
      if (std::optional<std::string> text = TitleText(type, data.substr(keyword.size()))) {
        std::string_view stored = std::string_view(*text).substr(0, text->find('\0'));
        // tEXt and zTXt are Latin-1, also where their bytes would happen to be UTF-8.
        std::string utf8;
        if (type != "iTXt") {
          for (const char latin1 : stored) {
            base::AppendUtf8(utf8, static_cast<unsigned char>(latin1));
          }
          stored = utf8;
        }
        walk.title = CutTitle(stored);
      }
    }
    at += kPngChunkFrameBytes + length;
  }
  return walk;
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
  // A decompressed chunk (an ICC profile) is allowed no more than the file itself, and 1 MB at
  // least. The text chunks are the walk's: libpng passes over them.
  png_set_chunk_malloc_max(png,
                           std::max<png_alloc_size_t>(bytes.size(), png_alloc_size_t{1} << 20));
  static constexpr png_byte kTextChunks[] = "tEXt\0zTXt\0iTXt";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kTextChunks, 3);
  ChunkWalk walk = WalkChunks(bytes);
  if (!walk.beyond.empty()) return walk.beyond;

  Header header;
  if (!ReadHeader(png, info, &header)) return "the PNG does not decode: " + reading.error;
  if (std::string problem = start(header.width, header.height, header.channels); !problem.empty()) {
    return problem;
  }
  std::vector<png_byte> row(header.row_bytes);
  if (!ReadRows(png, end_info, header, row.data(), take)) {
    return "the PNG does not decode: " + reading.error;
  }
  *title = std::move(walk.title);
  *origin = FindOrigin(png, info);
  return {};
}

// Both grey readers: `box_width` 0 reads the picture at its own size; `larger_only` as
// imaging::RasterBuilder takes it.
base::Read<PngImage> ReadPngInto(std::string_view bytes, int box_width, int box_height,
                                 bool larger_only) {
  imaging::RasterBuilder raster(box_width, box_height, larger_only);
  std::vector<std::uint8_t> luminance;
  int channels = 0;
  // Only a picture of red, green and blue (a palette's included) can carry colour.
  std::optional<imaging::ColourCollector> colours;
  PngImage result;
  std::string problem = ReadPngWith<PngImage>(
      bytes,
      [&](png_uint_32 width, png_uint_32 height, int image_channels) {
        channels = image_channels;
        std::string refused = raster.Start(width, height);
        if (refused.empty()) luminance.resize(width);
        if (refused.empty() && channels >= 3) {
          colours.emplace(static_cast<int>(width), static_cast<int>(height));
        }
        return refused;
      },
      [&](int y, const Pass& adam7, std::size_t pixels, const png_byte* row) {
        ToLuminance(row, pixels, channels, luminance.data());
        raster.AddRow(y, adam7.x_start, adam7.x_step, std::span(luminance.data(), pixels));
        if (colours && colours->Collecting())
          CollectColours(row, pixels, channels, y, adam7, *colours);
      },
      &result.title, &result.origin);
  if (!problem.empty()) return Refused(std::move(problem));
  if (colours) result.colour = colours->Finish();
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
          const std::size_t x =
              static_cast<std::size_t>(adam7.x_start) + i * static_cast<std::size_t>(adam7.x_step);
          ToRgb(row + i * static_cast<std::size_t>(channels), channels,
                result.raster.rgb.data() + 3 * (static_cast<std::size_t>(y) * width + x));
        }
      },
      &result.title, &result.origin);
  if (!problem.empty()) return {std::nullopt, std::move(problem)};
  return {std::move(result), {}};
}

base::Read<PngRgbImage> ReadPngRgbScaled(std::string_view bytes, int box_width, int box_height,
                                         bool larger_only) {
  // Red, green and blue each a raster of their own, scaled as grey is.
  std::array<imaging::RasterBuilder, 3> planes{
      imaging::RasterBuilder(box_width, box_height, larger_only),
      imaging::RasterBuilder(box_width, box_height, larger_only),
      imaging::RasterBuilder(box_width, box_height, larger_only)};
  std::array<std::vector<std::uint8_t>, 3> rows;
  std::vector<std::uint8_t> rgb;
  int channels = 0;
  PngRgbImage result;
  std::string problem = ReadPngWith<PngRgbImage>(
      bytes,
      [&](png_uint_32 width, png_uint_32 height, int image_channels) -> std::string {
        channels = image_channels;
        for (std::size_t c = 0; c < 3; ++c) {
          if (std::string refused = planes[c].Start(width, height); !refused.empty()) {
            return refused;
          }
          rows[c].resize(width);
        }
        rgb.resize(3 * std::size_t{width});
        return {};
      },
      [&](int y, const Pass& adam7, std::size_t pixels, const png_byte* row) {
        for (std::size_t i = 0; i < pixels; ++i) {
          ToRgb(row + i * static_cast<std::size_t>(channels), channels, &rgb[3 * i]);
          for (std::size_t c = 0; c < 3; ++c) rows[c][i] = rgb[3 * i + c];
        }
        for (std::size_t c = 0; c < 3; ++c) {
          planes[c].AddRow(y, adam7.x_start, adam7.x_step, std::span(rows[c].data(), pixels));
        }
      },
      &result.title, &result.origin);
  if (!problem.empty()) return {std::nullopt, std::move(problem)};
  std::array<imaging::GreyRaster, 3> scaled;
  for (std::size_t c = 0; c < 3; ++c) scaled[c] = planes[c].Finish();
  imaging::RgbRaster& raster = result.raster;
  raster.width = scaled[0].width;
  raster.height = scaled[0].height;
  raster.source_width = scaled[0].source_width;
  raster.source_height = scaled[0].source_height;
  raster.rgb.resize(3 * scaled[0].luminance.size());
  for (std::size_t i = 0; i < scaled[0].luminance.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) raster.rgb[3 * i + c] = scaled[c].luminance[i];
  }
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
  if (png.image->colour) {
    read.graphic = std::move(*png.image->colour);
  } else {
    read.grey = std::move(png.image->raster);
  }
  read.title = std::move(png.image->title);
  read.graphic.origin = png.image->origin;
  sink.Take(std::move(read));
}

// A PNG read in colour (or refused) handed on, with its Title.
void SendPngRgb(base::Read<PngRgbImage> rgb, formats::ReadSink& sink) {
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

void ReadPngFile(const formats::SourceBytes& source, formats::ReadSink& sink) {
  if (!source.wants_colour) {
    SendPng(ReadPng(source.first), sink);
    return;
  }
  SendPngRgb(ReadPngRgb(source.first), sink);
}

void ReadPngScaledFile(const formats::SourceBytes& source, const formats::ScaleBox& box,
                       formats::ReadSink& sink) {
  if (source.wants_colour) {
    SendPngRgb(ReadPngRgbScaled(source.first, box.width, box.height, box.larger_only), sink);
    return;
  }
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
