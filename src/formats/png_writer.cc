// PNG pictures written through libpng as 1-bit greyscale with a "Title" text chunk.

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "formats/graphic.h"
#include "formats/pictures.h"

namespace meldix::formats {
namespace {

constexpr std::string_view kTitleKeyword = "Title";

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
