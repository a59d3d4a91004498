// X11 bitmaps (.xbm): C source text that X and image tools read and write.
//
//   #define NAME_width 16          the width in pixels
//   #define NAME_height 7          the height in rows
//   (#define NAME_x_hot 1 ...)      optional; ignored
//   static unsigned char NAME_bits[] = {
//      0x13, 0x00, ... };          the rows, top first, each ceil(width / 8) bytes; within a
//                                  byte the least significant bit is the leftmost pixel;
//                                  1 = ink (black)
//
// X10 bitmaps (16-bit "short" words) are refused. Read and write; monochrome.

#include "pictures/xbm_picture.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/problem.h"
#include "formats/format.h"
#include "imaging/graphic.h"

namespace meldix::pictures {
namespace {

constexpr std::uint64_t kMostPixels = base::kMostPicturePixels;
constexpr int kMostSide = 65535;

// The byte with its bits in the other order: XBM's leftmost pixel is the low bit.
unsigned char Reversed(unsigned char byte) {
  unsigned char reversed = 0;
  for (int bit = 0; bit < 8; ++bit)
    reversed |= static_cast<unsigned char>(((byte >> bit) & 1) << (7 - bit));
  return reversed;
}

// The number after the first "#define <identifier>`suffix`" in `bytes`; nullopt when none.
std::optional<int> Defined(std::string_view bytes, std::string_view suffix) {
  for (std::size_t at = bytes.find("#define"); at != std::string_view::npos;
       at = bytes.find("#define", at + 1)) {
    std::size_t cursor = at + 7;
    while (cursor < bytes.size() && (bytes[cursor] == ' ' || bytes[cursor] == '\t')) ++cursor;
    const std::size_t name_start = cursor;
    while (cursor < bytes.size() &&
           (std::isalnum(static_cast<unsigned char>(bytes[cursor])) != 0 || bytes[cursor] == '_')) {
      ++cursor;
    }
    const std::string_view name = bytes.substr(name_start, cursor - name_start);
    if (name.size() < suffix.size() || name.substr(name.size() - suffix.size()) != suffix) continue;
    while (cursor < bytes.size() && (bytes[cursor] == ' ' || bytes[cursor] == '\t')) ++cursor;
    int value = 0;
    std::size_t digits = 0;
    while (cursor < bytes.size() && bytes[cursor] >= '0' && bytes[cursor] <= '9' && digits < 9) {
      value = value * 10 + (bytes[cursor++] - '0');
      ++digits;
    }
    if (digits > 0) return value;
  }
  return std::nullopt;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of the array after the '{' at `at`, up to `count`; nullopt when one is not a
// hex or decimal byte.
std::optional<std::string> ArrayBytes(std::string_view bytes, std::size_t at, std::size_t count) {
  std::string values;
  values.reserve(count);
  while (values.size() < count) {
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == ',' || bytes[at] == '\n' ||
                                 bytes[at] == '\r' || bytes[at] == '\t')) {
      ++at;
    }
    if (at + 2 >= bytes.size() || bytes[at] != '0' ||
        (bytes[at + 1] != 'x' && bytes[at + 1] != 'X')) {
      return std::nullopt;
    }
    at += 2;
    int value = 0;
    int digits = 0;
    for (int digit; at < bytes.size() && (digit = HexDigit(bytes[at])) >= 0 && digits < 3; ++at) {
      value = value * 16 + digit;
      ++digits;
    }
    if (digits == 0 || digits > 2) return std::nullopt;
    values.push_back(static_cast<char>(value));
  }
  return values;
}

// A C identifier from `title`: letters, digits and '_' kept, others '_'; "meldix" when empty.
std::string Identifier(std::string_view title) {
  std::string name;
  for (char c : title.substr(0, title.find('\0'))) {
    const bool kept =
        std::isalnum(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 128;
    name += kept ? c : '_';
  }
  if (name.empty()) return "meldix";
  if (name.front() >= '0' && name.front() <= '9') name.insert(0, "_");
  return name;
}

// Whether the declaration that ends in `before_bits` (the text up to "_bits[") gives its array
// the type "short": the words in front of the array's name, on its line, are looked at, so that
// a name holding "short" ("shortcake_bits") is no X10 bitmap.
bool DeclaredShort(std::string_view before_bits) {
  const std::size_t line = before_bits.rfind('\n');
  std::string_view declaration =
      line == std::string_view::npos ? before_bits : before_bits.substr(line + 1);
  const std::size_t name = declaration.find_last_of(" \t*");
  declaration = name == std::string_view::npos ? std::string_view() : declaration.substr(0, name);
  return declaration.find("short") != std::string_view::npos;
}

}  // namespace

bool LooksLikeXbm(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, 512);
  return head.find("#define") != std::string_view::npos &&
         head.find("_width") != std::string_view::npos;
}

base::Read<imaging::Graphic> ReadXbm(std::string_view bytes) {
  const std::optional<int> width = Defined(bytes, "_width");
  const std::optional<int> height = Defined(bytes, "_height");
  if (!width || !height) return {std::nullopt, "this is no X11 bitmap: no _width and _height"};
  if (*width < 1 || *height < 1 || *width > kMostSide || *height > kMostSide ||
      static_cast<std::uint64_t>(*width) * static_cast<std::uint64_t>(*height) > kMostPixels) {
    return {std::nullopt, "the bitmap is " + std::to_string(*width) + " x " +
                              std::to_string(*height) + ", beyond what MELDIX reads"};
  }
  const std::size_t bits = bytes.find("_bits[");
  if (bits != std::string_view::npos && DeclaredShort(bytes.substr(0, bits))) {
    return {std::nullopt, "this is an X10 bitmap (16-bit words), which MELDIX does not read"};
  }
  const std::size_t brace = bits == std::string_view::npos ? bits : bytes.find('{', bits);
  if (brace == std::string_view::npos) return {std::nullopt, "the bitmap's bytes are missing"};
  imaging::Graphic graphic;
  graphic.width_pixels = *width;
  graphic.height_rows = *height;
  graphic.row_bytes = (static_cast<std::size_t>(*width) + 7) / 8;
  std::optional<std::string> rows =
      ArrayBytes(bytes, brace + 1, graphic.row_bytes * static_cast<std::size_t>(*height));
  if (!rows)
    return {std::nullopt,
            "the bitmap holds fewer bytes than its size needs, or one that is no hex byte"};
  const int spare = static_cast<int>(graphic.row_bytes * 8) - *width;
  const auto last_mask = static_cast<unsigned char>(0xFF << spare);
  for (std::size_t i = 0; i < rows->size(); ++i) {
    auto byte = Reversed(static_cast<unsigned char>((*rows)[i]));
    if ((i + 1) % graphic.row_bytes == 0) byte &= last_mask;
    (*rows)[i] = static_cast<char>(byte);
  }
  graphic.rows = std::move(*rows);
  return {std::move(graphic), {}};
}

std::string WriteXbm(const imaging::Graphic& graphic, int row_repeat, std::string_view title) {
  const int width = graphic.VisibleWidth();
  const std::size_t row_bytes = (static_cast<std::size_t>(width) + 7) / 8;
  const std::string name = Identifier(title);
  std::string text = "#define " + name + "_width " + std::to_string(width) + "\n#define " + name +
                     "_height " + std::to_string(graphic.height_rows * row_repeat) +
                     "\nstatic unsigned char " + name + "_bits[] = {";
  const int spare = static_cast<int>(row_bytes * 8) - width;
  const auto last_mask = static_cast<unsigned char>(0xFF << spare);
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t written = 0;
  for (int y = 0; y < graphic.height_rows; ++y) {
    for (int copy = 0; copy < row_repeat; ++copy) {
      for (std::size_t x = 0; x < row_bytes; ++x) {
        auto byte = static_cast<unsigned char>(
            graphic.rows[static_cast<std::size_t>(y) * graphic.row_bytes + x]);
        if (x + 1 == row_bytes) byte &= last_mask;
        byte = Reversed(byte);
        text += written == 0 ? "\n  " : (written % 12 == 0 ? ",\n  " : ", ");
        text += "0x";
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
        ++written;
      }
    }
  }
  text += "};\n";
  return text;
}

namespace {

// ---- The row: the codec above in the table's shapes. ----

void ReadXbmFile(const formats::SourceBytes& source, formats::ReadSink& sink) {
  formats::SendPicture(ReadXbm(source.first), sink);
}

int IdentifyXbm(std::string_view bytes, std::string_view file_name) {
  if (LooksLikeXbm(bytes)) return formats::kBySignature - 20;
  return formats::HasExtension(file_name, "xbm") ? formats::kByExtension : 0;
}

std::string WriteXbmFile(const imaging::Graphic& graphic, const formats::WriteOptions& options) {
  return WriteXbm(graphic, options.row_repeat, options.title);
}

constexpr std::array<std::string_view, 1> kXbmExtensions{"xbm"};
constexpr formats::Reader kXbmReader{.identify = IdentifyXbm, .read = ReadXbmFile};
constexpr formats::Writer kXbmWriter{.picture = WriteXbmFile};

}  // namespace

constexpr formats::Format kXbmFormat{
    .key = "xbm",
    .title = "XBM",
    .files = {.extensions = kXbmExtensions},
    .naming = {.written_extension = ".xbm"},
    .reader = &kXbmReader,
    .writer = &kXbmWriter,
};

}  // namespace meldix::pictures
