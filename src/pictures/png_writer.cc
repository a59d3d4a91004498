// PNG pictures written as 1-bit greyscale (colour graphics as 8-bit palette indices) with a
// "Title" text chunk: the chunks and their CRCs
// put together here around one deflate stream, no PNG library in between. A clip-art graphic
// makes a PNG of a few hundred bytes and a run writes thousands of them, so the compressor is
// made once a thread and kept: libdeflate for a picture whose filtered rows fit in memory
// twice over cheaply (every graphic and page), a zlib stream kept and reset for a larger one,
// which is compressed as its rows are made.
//
// Measured on 2,000 graphics of 88 x 52 (624 bytes of filtered rows each): libdeflate at level
// 1 with no row filter takes 13 ms and 427 KB where libpng took well over 40 ms (a fresh zlib
// stream a picture: most of it deflate's set-up) and 498 KB; the Sub and Up filters make these
// 1-bit rows larger at every level, and higher levels gain a few per cent at twice the time.

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "imaging/graphic.h"
#include "pictures/png_format.h"
#include "pictures/png_picture.h"

namespace meldix::pictures {
namespace {

constexpr int kLibdeflateLevel = 1;
// Filtered rows up to this size are compressed whole by libdeflate; beyond it (pictures of tens
// of millions of pixels) zlib takes them a row at a time, so that the rows are never held twice.
// libpng's readers, and so most programs that open PNGs, take no picture of more rows or columns
// than this: a larger one would be written but could not be opened.
constexpr int kMostPngSide = 1000000;
constexpr std::size_t kMostWholeBytes = std::size_t{16} << 20;
constexpr int kZlibLevel = 6;
constexpr std::size_t kZlibOutputStep = 64 * 1024;

struct LibdeflateFree {
  void operator()(libdeflate_compressor* compressor) const {
    libdeflate_free_compressor(compressor);
  }
};

libdeflate_compressor& ThreadCompressor() {
  thread_local std::unique_ptr<libdeflate_compressor, LibdeflateFree> compressor;
  if (!compressor) {
    compressor.reset(libdeflate_alloc_compressor(kLibdeflateLevel));
    if (!compressor) throw std::bad_alloc();
  }
  return *compressor;
}

struct ZlibStream {
  z_stream stream{};
  bool ready = false;
  ~ZlibStream() {
    if (ready) deflateEnd(&stream);
  }
};

z_stream& ThreadZlibStream() {
  thread_local ZlibStream kept;
  if (!kept.ready) {
    if (deflateInit(&kept.stream, kZlibLevel) != Z_OK) throw std::bad_alloc();
    kept.ready = true;
  } else {
    deflateReset(&kept.stream);
  }
  return kept.stream;
}

void AppendBigEndian32(std::string& out, std::uint32_t value) {
  const std::array<char, 4> bytes = {
      static_cast<char>(value >> 24), static_cast<char>((value >> 16) & 0xFF),
      static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
  out.append(bytes.data(), bytes.size());
}

// Opens a chunk of `length` data bytes; its data is appended next, then EndChunk.
std::size_t BeginChunk(std::string& out, std::string_view type, std::size_t length) {
  AppendBigEndian32(out, static_cast<std::uint32_t>(length));
  const std::size_t type_at = out.size();
  out.append(type);
  return type_at;
}

// The CRC of the type and data from `type_at` to the end.
void EndChunk(std::string& out, std::size_t type_at) {
  AppendBigEndian32(out, static_cast<std::uint32_t>(
                             libdeflate_crc32(0, out.data() + type_at, out.size() - type_at)));
}

void AppendChunk(std::string& out, std::string_view type, std::string_view data) {
  const std::size_t type_at = BeginChunk(out, type, data.size());
  out.append(data);
  EndChunk(out, type_at);
}

// The title as a tEXt chunk's data when every character is Latin-1 (text that is not UTF-8 is
// taken as Latin-1 already), else as an iTXt chunk's, UTF-8 with no language; `*international`
// says which.
std::string TitleChunkData(std::string_view title, bool* international) {
  std::string latin1;
  for (const char32_t code_point : base::Utf8OrLatin1CodePoints(title)) {
    if (code_point > 0xFF) {
      *international = true;
      std::string data(kPngTitleKeyword);
      // The keyword's end, uncompressed, method 0, no language tag, no translated keyword.
      data.append("\0\0\0\0\0", 5);
      data.append(title);
      return data;
    }
    latin1 += static_cast<char>(code_point);
  }
  *international = false;
  std::string data(kPngTitleKeyword);
  data += '\0';
  data.append(latin1);
  return data;
}

// The filtered rows' bytes, compressed by zlib a row at a time, appended to `out`.
void AppendZlibStreamed(std::string& out, const std::string& lines, std::size_t line_bytes,
                        int height_rows, int row_repeat) {
  z_stream& stream = ThreadZlibStream();
  std::string row(line_bytes + 1, '\0');  // filter type 0, then the row
  const int rows = height_rows * row_repeat;
  for (int y = 0; y < rows; ++y) {
    row.replace(1, line_bytes, lines, static_cast<std::size_t>(y / row_repeat) * line_bytes,
                line_bytes);
    stream.next_in = reinterpret_cast<Bytef*>(row.data());
    stream.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == rows ? Z_FINISH : Z_NO_FLUSH;
    int status = Z_OK;
    do {
      const std::size_t at = out.size();
      out.resize(at + kZlibOutputStep);
      stream.next_out = reinterpret_cast<Bytef*>(out.data() + at);
      stream.avail_out = static_cast<uInt>(kZlibOutputStep);
      status = deflate(&stream, flush);
      out.resize(out.size() - stream.avail_out);
      if (status == Z_STREAM_ERROR) throw std::bad_alloc();  // not reached: the stream is sound
    } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  }
}

// The IDAT chunk of the rows, each `line_bytes` bytes as `line(y, out)` writes row y, each
// `row_repeat` times; false when it is more than a chunk holds.
template <typename Line>
bool AppendImageData(std::string& png, int height_rows, int row_repeat, std::size_t line_bytes,
                     const Line& line) {
  const int height = height_rows * row_repeat;
  const std::size_t filtered_bytes = (line_bytes + 1) * static_cast<std::size_t>(height);
  const std::size_t length_at = png.size();
  if (filtered_bytes <= kMostWholeBytes) {
    // Each row after its filter type 0 (none), written straight into a buffer that is then
    // compressed into the PNG's own string.
    std::string filtered(filtered_bytes, '\0');
    char* at = filtered.data();
    for (int y = 0; y < height_rows; ++y) {
      char* first = at;
      ++at;
      line(y, at);
      at += line_bytes;
      for (int repeat = 1; repeat < row_repeat; ++repeat) {
        at = std::copy(first, first + line_bytes + 1, at);
      }
    }
    libdeflate_compressor& compressor = ThreadCompressor();
    const std::size_t bound = libdeflate_zlib_compress_bound(&compressor, filtered.size());
    const std::size_t type_at = BeginChunk(png, "IDAT", 0);
    png.resize(type_at + 4 + bound);
    const std::size_t compressed = libdeflate_zlib_compress(
        &compressor, filtered.data(), filtered.size(), png.data() + type_at + 4, bound);
    if (compressed == 0) return false;  // not reached: the bound holds every input
    png.resize(type_at + 4 + compressed);
    EndChunk(png, type_at);
  } else {
    std::string lines(line_bytes * static_cast<std::size_t>(height_rows), '\0');
    for (int y = 0; y < height_rows; ++y) {
      line(y, lines.data() + static_cast<std::size_t>(y) * line_bytes);
    }
    const std::size_t type_at = BeginChunk(png, "IDAT", 0);
    AppendZlibStreamed(png, lines, line_bytes, height_rows, row_repeat);
    EndChunk(png, type_at);
  }
  // The IDAT's length, known now.
  const std::size_t idat_length = png.size() - length_at - 12;
  if (idat_length > 0x7FFFFFFFu) return false;  // more than a chunk may hold
  std::string length;
  AppendBigEndian32(length, static_cast<std::uint32_t>(idat_length));
  png.replace(length_at, 4, length);
  return true;
}

// The PNG of `width` x `height_rows * row_repeat` pixels whose IHDR says `depth_and_type`
// (bit depth, colour type), with `palette` (a PLTE chunk when not empty) and `title`, each
// line `line_bytes` bytes as `line(y, out)` writes row y of the picture.
template <typename Line>
std::string AssemblePng(int width, int height_rows, int row_repeat, std::string_view depth_and_type,
                        std::span<const imaging::PaletteColour> palette, std::string_view title,
                        const std::optional<imaging::PagePlace>& origin, std::size_t line_bytes,
                        const Line& line) {
  const int height = height_rows * row_repeat;
  if (width > kMostPngSide || height > kMostPngSide) return {};
  std::string png(kPngSignature);
  std::string header;
  AppendBigEndian32(header, static_cast<std::uint32_t>(width));
  AppendBigEndian32(header, static_cast<std::uint32_t>(height));
  // The depth and colour type, then deflate, the adaptive filter type, not interlaced.
  header.append(depth_and_type);
  header.append("\0\0\0", 3);
  AppendChunk(png, "IHDR", header);
  // Where the picture sits on its page, in pixels (unit 0), so that it goes back there.
  if (origin && origin->x >= 0 && origin->y >= 0) {
    std::string offset;
    AppendBigEndian32(offset, static_cast<std::uint32_t>(origin->x));
    AppendBigEndian32(offset, static_cast<std::uint32_t>(origin->y * row_repeat));
    offset.push_back('\0');
    AppendChunk(png, "oFFs", offset);
  }
  if (!palette.empty()) {
    std::string entries;
    for (const imaging::PaletteColour& colour : palette) {
      entries += static_cast<char>(colour.red);
      entries += static_cast<char>(colour.green);
      entries += static_cast<char>(colour.blue);
    }
    AppendChunk(png, "PLTE", entries);
  }
  // A text chunk's text ends at a zero byte.
  title = title.substr(0, title.find('\0'));
  if (!title.empty()) {
    bool international = false;
    const std::string data = TitleChunkData(title, &international);
    AppendChunk(png, international ? "iTXt" : "tEXt", data);
  }

  if (!AppendImageData(png, height_rows, row_repeat, line_bytes, line)) return {};
  AppendChunk(png, "IEND", "");
  return png;
}

}  // namespace

std::string WritePng(const imaging::Graphic& graphic, int row_repeat, std::string_view title) {
  if (graphic.IsColour()) {
    // 8-bit palette indices, the graphic's own palette.
    const int width = graphic.width_pixels;
    if (width <= 0 || graphic.height_rows <= 0) return {};
    const auto line_bytes = static_cast<std::size_t>(width);
    return AssemblePng(width, graphic.height_rows, row_repeat, std::string_view("\x08\x03", 2),
                       graphic.palette, title, graphic.origin, line_bytes, [&](int y, char* out) {
                         const std::uint8_t* row =
                             graphic.colours.data() + static_cast<std::size_t>(y) * line_bytes;
                         std::copy(row, row + line_bytes, out);
                       });
  }
  const int width = graphic.VisibleWidth();
  if (width <= 0 || graphic.height_rows <= 0) return {};
  // 1-bit grey is 0 for black: the ink bits inverted, the bits beyond the width white.
  const std::size_t line_bytes = (static_cast<std::size_t>(width) + 7) / 8;
  const std::size_t spare_bits = 8 * line_bytes - static_cast<std::size_t>(width);
  const auto spare_mask = static_cast<std::uint8_t>((1U << spare_bits) - 1U);
  return AssemblePng(
      width, graphic.height_rows, row_repeat, std::string_view("\x01\0", 2), {}, title,
      graphic.origin, line_bytes, [&](int y, char* out) {
        // A plain loop over the row's bytes, which the compiler does 32 at a time.
        const char* row = graphic.rows.data() + static_cast<std::size_t>(y) * graphic.row_bytes;
        for (std::size_t i = 0; i < line_bytes; ++i) {
          out[i] = static_cast<char>(~static_cast<unsigned char>(row[i]));
        }
        out[line_bytes - 1] =
            static_cast<char>(static_cast<std::uint8_t>(out[line_bytes - 1]) | spare_mask);
      });
}

// The signature (8 bytes) and the IHDR chunk (4 + 4 + 13 + 4).
constexpr std::size_t kHeaderEnd = 8 + 25;

std::string SheetMarkChunk() {
  std::string chunk;
  std::string data = "Software";
  data.push_back('\0');
  data.append(kSheetMark);
  AppendChunk(chunk, "tEXt", data);
  return chunk;
}

std::string MarkedAsSheet(std::string png) {
  if (png.size() < kHeaderEnd || png.compare(12, 4, "IHDR") != 0) return png;
  png.insert(kHeaderEnd, SheetMarkChunk());
  return png;
}

bool IsMarkedSheet(std::string_view bytes) {
  if (bytes.size() < kHeaderEnd || bytes.compare(0, 8, kPngSignature) != 0) return false;
  const std::string mark = SheetMarkChunk();
  for (std::size_t at = kPngSignature.size(); at + kPngChunkFrameBytes <= bytes.size();) {
    const std::string_view type = bytes.substr(at + 4, 4);
    if (type == "IDAT") return false;
    const std::uint32_t length = PngChunkLength(bytes, at);
    if (type == "tEXt" && bytes.substr(at, mark.size()) == mark) return true;
    if (length > bytes.size() - at - kPngChunkFrameBytes) return false;
    at += kPngChunkFrameBytes + length;
  }
  return false;
}

}  // namespace meldix::pictures
