// PNG pictures through libpng: read with its simplified interface (every colour type and depth,
// alpha composed onto white, grey out), written as 1-bit greyscale with a "Title" text chunk.

#include <png.h>
#include <zlib.h>

#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/graphic.h"
#include "formats/pictures.h"
#include "formats/problem.h"
#include "formats/raster.h"

namespace meldix::formats {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature{137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::string_view kTitleKeyword = "Title";
// Far beyond any clip-art, and small enough that a forged header cannot take the memory.
constexpr std::uint64_t kMostPixels = kMostPicturePixels;
constexpr std::size_t kChunkFrameBytes = 12;  // length, type, and the CRC after the data

std::uint32_t BigEndian32(std::string_view bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
  }
  return value;
}

// The text of the first sound tEXt chunk whose keyword is "Title", walking the chunks as they
// stand (libpng's simplified reader keeps no text). A chunk whose CRC is wrong is passed over,
// as libpng passes over a damaged ancillary chunk.
std::optional<std::string> FindTitle(std::string_view png) {
  std::size_t at = kSignature.size();
  while (at + kChunkFrameBytes <= png.size()) {
    const std::size_t length = BigEndian32(png, at);
    if (length > png.size() - at - kChunkFrameBytes) return std::nullopt;
    const std::string_view type = png.substr(at + 4, 4);
    const std::string_view data = png.substr(at + 8, length);
    if (type == "IEND") return std::nullopt;
    if (type == "tEXt") {
      const std::string_view type_and_data = png.substr(at + 4, 4 + length);
      const auto crc =
          static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(type_and_data.data()),
                                           static_cast<uInt>(type_and_data.size())));
      const std::size_t keyword_end = data.find('\0');
      if (crc == BigEndian32(png, at + 8 + length) && keyword_end != std::string_view::npos &&
          data.substr(0, keyword_end) == kTitleKeyword) {
        return std::string(data.substr(keyword_end + 1));
      }
    }
    at += kChunkFrameBytes + length;
  }
  return std::nullopt;
}

Read<PngImage> Refused(std::string problem) { return {std::nullopt, std::move(problem)}; }

void IgnoreWarning(png_structp, png_const_charp) {}

void AppendToString(png_structp png, png_bytep data, std::size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}
void NoFlush(png_structp) {}

// libpng reports a failure by a long jump back here; nothing in this frame needs unwinding.
bool WriteWithLibpng(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height,
                     png_text* title, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  // A graphic is a few hundred bytes of bits: the quickest deflate level with the smallest
  // state compresses it within a few per cent of the best one, at a third of the time (a
  // library's 2,000 pictures are written in one run).
  png_set_compression_level(png, 1);
  png_set_compression_mem_level(png, 1);
  if (title != nullptr) png_set_text(png, info, title, 1);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

Read<PngImage> ReadPng(std::string_view bytes) {
  if (bytes.size() < kSignature.size() ||
      std::memcmp(bytes.data(), kSignature.data(), kSignature.size()) != 0) {
    return Refused("this is not a PNG file: it does not begin with the PNG signature");
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    std::string problem = std::string("the PNG does not decode: ") + image.message;
    png_image_free(&image);
    return Refused(std::move(problem));
  }
  const std::uint64_t pixels = std::uint64_t{image.width} * image.height;
  if (pixels > kMostPixels) {
    png_image_free(&image);
    return Refused("the picture is too large: " + WithThousands(image.width) + " x " +
                   WithThousands(image.height) + " pixels, more than " +
                   WithThousands(kMostPixels));
  }
  // Grey and alpha, 8 bits each, in the sRGB encoding; the alpha is composed here, in that
  // encoding, as image viewers and GraphicsMagick compose it (libpng would compose in linear
  // light, which makes half-transparent black a light grey).
  image.format = PNG_FORMAT_GA;
  // 16-bit samples without a gAMA or sRGB chunk are sRGB-encoded, as 8-bit ones are, rather
  // than linear: that is how the programs that write them mean them.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  std::vector<std::uint8_t> grey_alpha(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, grey_alpha.data(), 0, nullptr) == 0) {
    std::string problem = std::string("the PNG does not decode: ") + image.message;
    png_image_free(&image);
    return Refused(std::move(problem));
  }
  PngImage result;
  result.raster.width = static_cast<int>(image.width);
  result.raster.height = static_cast<int>(image.height);
  result.raster.luminance.resize(static_cast<std::size_t>(pixels));
  for (std::size_t i = 0; i < result.raster.luminance.size(); ++i) {
    const unsigned grey = grey_alpha[2 * i];
    const unsigned alpha = grey_alpha[2 * i + 1];
    result.raster.luminance[i] =
        static_cast<std::uint8_t>((grey * alpha + 255 * (255 - alpha) + 127) / 255);
  }
  result.title = FindTitle(bytes);
  return {std::move(result), {}};
}

std::string WritePng(const Graphic& graphic, int row_repeat, std::string_view title) {
  const int width = graphic.VisibleWidth();
  const int height = graphic.height_rows * row_repeat;
  if (width <= 0 || height <= 0) return {};
  // 1-bit grey is 0 for black: the ink bits inverted, the bits beyond the width white.
  const std::size_t line_bytes = (static_cast<std::size_t>(width) + 7) / 8;
  const std::size_t spare_bits = 8 * line_bytes - static_cast<std::size_t>(width);
  const auto spare_mask = static_cast<std::uint8_t>((1U << spare_bits) - 1U);
  std::vector<png_byte> lines(line_bytes * static_cast<std::size_t>(graphic.height_rows));
  for (int y = 0; y < graphic.height_rows; ++y) {
    for (std::size_t i = 0; i < line_bytes; ++i) {
      auto byte = static_cast<std::uint8_t>(~static_cast<std::uint8_t>(
          graphic.rows[static_cast<std::size_t>(y) * graphic.row_bytes + i]));
      if (i + 1 == line_bytes) byte |= spare_mask;
      lines[static_cast<std::size_t>(y) * line_bytes + i] = byte;
    }
  }
  std::vector<png_bytep> rows;
  rows.reserve(static_cast<std::size_t>(height));
  for (int y = 0; y < graphic.height_rows; ++y) {
    for (int repeat = 0; repeat < row_repeat; ++repeat) {
      rows.push_back(&lines[static_cast<std::size_t>(y) * line_bytes]);
    }
  }
  std::string key(kTitleKeyword);
  // A tEXt chunk's text ends at a zero byte.
  title = title.substr(0, title.find('\0'));
  std::string text(title);
  png_text title_chunk;
  std::memset(&title_chunk, 0, sizeof title_chunk);
  title_chunk.compression = PNG_TEXT_COMPRESSION_NONE;
  title_chunk.key = key.data();
  title_chunk.text = text.data();
  title_chunk.text_length = text.size();

  std::string png;
  png_structp writer =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
  if (writer == nullptr) throw std::bad_alloc();
  png_infop info = png_create_info_struct(writer);
  if (info == nullptr) {
    png_destroy_write_struct(&writer, nullptr);
    throw std::bad_alloc();
  }
  png_set_write_fn(writer, &png, AppendToString, NoFlush);
  const bool written = WriteWithLibpng(writer, info, static_cast<png_uint_32>(width),
                                       static_cast<png_uint_32>(height),
                                       title.empty() ? nullptr : &title_chunk, rows.data());
  png_destroy_write_struct(&writer, &info);
  if (!written) return {};
  return png;
}

}  // namespace meldix::formats
