// PBM pictures: plain (P1) and raw (P4) read, raw written.

#include "pictures/pbm_picture.h"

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

// Far beyond any clip-art, and small enough that a forged header cannot take the memory.
constexpr std::uint64_t kMostPixels = base::kMostPicturePixels;
// A limit apart from the pixel total: 70,000 x 1 is few pixels but is still refused.
constexpr int kMostSide = 65535;

// The cast matters: isspace is undefined for a negative char, which bytes from 0x80 up can be.
bool IsSpace(char byte) { return std::isspace(static_cast<unsigned char>(byte)) != 0; }

// The header fields and the plain raster's digits: white space and comments ('#' to the end
// of the line) between them.
class Scanner {
 public:
  explicit Scanner(std::string_view bytes) : bytes_(bytes) {}
  std::size_t at() const { return at_; }
  void SkipSpaceAndComments() {
    while (at_ < bytes_.size()) {
      // The line end itself is left for the next turn of the outer loop, which skips it as white
      // space.
      if (bytes_[at_] == '#') {
        while (at_ < bytes_.size() && bytes_[at_] != '\n' && bytes_[at_] != '\r') ++at_;
      } else if (IsSpace(bytes_[at_])) {
        ++at_;
      } else {
        return;
      }
    }
  }
  // A decimal number of at most 9 digits, or nullopt with at() where the field begins.
  std::optional<int> Number() {
    SkipSpaceAndComments();
    const std::size_t start = at_;
    int value = 0;
    std::size_t digits = 0;
    while (at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '9') {
      // A tenth digit stops the scan, so the value is at most 999,999,999 and cannot overflow an
      // int.
      if (++digits > 9) break;
      value = value * 10 + (bytes_[at_++] - '0');
    }
    if (digits == 0 || digits > 9) {
      at_ = start;
      return std::nullopt;
    }
    return value;
  }
  // Plain digits need no space between them: 0101 gives four. at() ends one past the byte
  // returned, hence the at() - 1 in PlainRaster's message.
  std::optional<char> NextNonSpace() {
    SkipSpaceAndComments();
    if (at_ >= bytes_.size()) return std::nullopt;
    return bytes_[at_++];
  }
  void Skip(std::size_t count) { at_ += count; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

base::Read<imaging::Graphic> Refused(std::string problem) {
  return {std::nullopt, std::move(problem)};
}

// The raw raster after the header (`scanner` at its last byte) into `graphic`, sized already.
base::Read<imaging::Graphic> RawRaster(std::string_view bytes, const Scanner& scanner,
                                       imaging::Graphic graphic) {
  const std::size_t raster_bytes =
      graphic.row_bytes * static_cast<std::size_t>(graphic.height_rows);
  // One white-space byte ends the header; the raster follows at once.
  const std::size_t start = scanner.at() + 1;
  // The first test keeps `start` within the file, so the subtraction in the last one cannot wrap
  // below zero.
  if (scanner.at() >= bytes.size() || !IsSpace(bytes[scanner.at()]) ||
      bytes.size() - start < raster_bytes) {
    return Refused("the raster is cut short: " +
                   base::Counted(raster_bytes, "byte is needed", "bytes are needed") +
                   " but the file ends at byte " + base::WithThousands(bytes.size()));
  }
  graphic.rows.assign(bytes.substr(start, raster_bytes));
  // For a width of 10, row_bytes is 2, spare_bits 6 and `kept` 0xC0: the last byte of each row
  // keeps its two leftmost pixels and the padding becomes paper, whatever the file held there.
  const std::size_t spare_bits =
      8 * graphic.row_bytes - static_cast<std::size_t>(graphic.width_pixels);
  const auto kept = static_cast<std::uint8_t>(0xFF << spare_bits);
  // A width of 0 passes the header's checks and makes row_bytes 0, so row_bytes - 1 would wrap;
  // spare_bits is then 0 too and the loop is passed over.
  if (spare_bits != 0) {
    for (std::size_t i = graphic.row_bytes - 1; i < graphic.rows.size(); i += graphic.row_bytes) {
      graphic.rows[i] = static_cast<char>(static_cast<std::uint8_t>(graphic.rows[i]) & kept);
    }
  }
  return {std::move(graphic), {}};
}

// The plain raster's digits from `scanner` on into `graphic`, sized already.
base::Read<imaging::Graphic> PlainRaster(std::string_view bytes, Scanner& scanner,
                                         imaging::Graphic graphic) {
  const int width = graphic.width_pixels;
  // All paper first, since the loop sets bits for the digit 1 only.
  graphic.rows.assign(graphic.row_bytes * static_cast<std::size_t>(graphic.height_rows), '\0');
  for (int y = 0; y < graphic.height_rows; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::optional<char> digit = scanner.NextNonSpace();
      if (!digit || (*digit != '0' && *digit != '1')) {
        // Pixels are counted from 1 across the rows: x = 3, y = 2 in a picture 10 wide is pixel
        // 24.
        const std::string pixel = "pixel " + base::WithThousands(static_cast<std::uint64_t>(y) *
                                                                     static_cast<unsigned>(width) +
                                                                 static_cast<unsigned>(x) + 1);
        if (!digit)
          return Refused(pixel + " is missing: the file ends at byte " +
                         base::WithThousands(bytes.size()));
        return Refused(pixel + " is not 0 or 1: at byte " + base::WithThousands(scanner.at() - 1));
      }
      if (*digit == '1') {
        char& byte = graphic.rows[static_cast<std::size_t>(y) * graphic.row_bytes +
                                  static_cast<std::size_t>(x) / 8];
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the row's second byte.
        byte = static_cast<char>(static_cast<std::uint8_t>(byte) | (0x80U >> (x % 8)));
      }
    }
  }
  return {std::move(graphic), {}};
}

}  // namespace

// The size is checked before a raster is stored, and the scanner is handed on at the byte after
// the height, where RawRaster expects its one white-space byte. Bytes after the raster are
// ignored.
base::Read<imaging::Graphic> ReadPbm(std::string_view bytes) {
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '1' && bytes[1] != '4')) {
    return Refused("this is not a PBM file: it begins with neither P1 nor P4");
  }
  const bool raw = bytes[1] == '4';
  Scanner scanner(bytes);
  scanner.Skip(2);
  const std::optional<int> width = scanner.Number();
  // If the width fails, at() stays at its field, so this fails there too and the message names the
  // first bad field.
  const std::optional<int> height = scanner.Number();
  if (!width || !height) {
    return Refused(
        "the header's width and height are not both there: the file ends or holds "
        "something else at byte " +
        base::WithThousands(scanner.at()));
  }
  // The sides are tested first; the product is taken in 64 bits, as 65,535 x 65,535 =
  // 4,294,836,225 would overflow an int.
  if (*width > kMostSide || *height > kMostSide ||
      std::uint64_t{static_cast<unsigned>(*width)} * static_cast<unsigned>(*height) > kMostPixels) {
    return Refused(
        "the picture is too large: " + base::WithThousands(static_cast<unsigned>(*width)) + " x " +
        base::WithThousands(static_cast<unsigned>(*height)) +
        " pixels, more than 65,535 on a side or " + base::WithThousands(kMostPixels) + " in all");
  }
  imaging::Graphic graphic;
  graphic.width_pixels = *width;
  graphic.height_rows = *height;
  graphic.row_bytes = (static_cast<std::size_t>(*width) + 7) / 8;
  if (raw) return RawRaster(bytes, scanner, std::move(graphic));
  return PlainRaster(bytes, scanner, std::move(graphic));
}

// A 1 bit is ink both in the graphic and in the file, so rows are copied without inverting them.
std::string WritePbm(const imaging::Graphic& graphic, int row_repeat) {
  const int width = graphic.VisibleWidth() < 0 ? 0 : graphic.VisibleWidth();
  const int height = graphic.height_rows * row_repeat;
  std::string pbm = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  const std::size_t line_bytes = (static_cast<std::size_t>(width) + 7) / 8;
  const std::size_t spare_bits = 8 * line_bytes - static_cast<std::size_t>(width);
  // Where the visible width ends inside a stored row, the line's last byte may still hold pixels
  // past it; this mask clears them.
  const auto kept = static_cast<std::uint8_t>(0xFF << spare_bits);
  pbm.reserve(pbm.size() + line_bytes * static_cast<std::size_t>(height));
  for (int y = 0; y < graphic.height_rows; ++y) {
    std::string line =
        graphic.rows.substr(static_cast<std::size_t>(y) * graphic.row_bytes, line_bytes);
    // A width of 0 gives an empty line, on which back() is undefined.
    if (!line.empty())
      line.back() = static_cast<char>(static_cast<std::uint8_t>(line.back()) & kept);
    for (int repeat = 0; repeat < row_repeat; ++repeat) pbm += line;
  }
  return pbm;
}

namespace {

// ---- The row: the codec above in the table's shapes. ----

void ReadPbmFile(const formats::SourceBytes& source, formats::ReadSink& sink) {
  formats::SendPicture(ReadPbm(source.first), sink);
}

// The key decides before the name: a file that begins with P1 scores the same under any name, and
// the extension counts only without a key.
int IdentifyPbm(std::string_view bytes, std::string_view file_name) {
  if (bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '1' || bytes[1] == '4')) {
    return formats::kBySignature - 10;  // two bytes: a weaker signature than PNG's eight
  }
  return formats::HasExtension(file_name, "pbm") ? formats::kByExtension : 0;
}

std::string WritePbmFile(const imaging::Graphic& graphic, const formats::WriteOptions& options) {
  return WritePbm(graphic, options.row_repeat);
}

constexpr std::array<std::string_view, 1> kPbmExtensions{"pbm"};
// The reader and writer need static storage, because kPbmFormat is a constant expression that
// holds their addresses.
constexpr formats::Reader kPbmReader{.identify = IdentifyPbm, .read = ReadPbmFile};
constexpr formats::Writer kPbmWriter{.picture = WritePbmFile};

}  // namespace

// No limits are named here, so that member keeps its default value.
constexpr formats::Format kPbmFormat{
    .key = "pbm",
    .title = "PBM",
    .files = {.extensions = kPbmExtensions},
    .naming = {.written_extension = ".pbm"},
    .reader = &kPbmReader,
    .writer = &kPbmWriter,
};

}  // namespace meldix::pictures
